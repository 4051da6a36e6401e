#pragma once

class QCoreApplication;

// What the program says outside its window (the help, the command line's errors,
// --history, the warnings of its log, the notifications' advice) follows the user's
// language: Chinese under a Chinese locale, English otherwise. The window itself always
// speaks Chinese.
namespace Translations {

// Installs the program's own translation for the user's language, where there is one.
bool install(QCoreApplication &app);

} // namespace Translations
