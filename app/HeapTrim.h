#pragma once

// Hands the heap that was freed back to the system (platform/<system>/).
namespace HeapTrim {
void giveBack();
}
