#pragma once

#include <QString>

#include <optional>

// The whole numbers the program reads from text the user gives: the interval box, and the
// settings file's numbers.
namespace WholeNumber {

// The whole number a box holds: leading blanks skipped, an optional sign, decimal digits
// or hexadecimal after "$" or "0x"; nothing may follow. Decimal values must fit in 32 bits;
// hexadecimal ones up to $FFFFFFFF are taken as 32-bit two's complement.
std::optional<int> parse(const QString &text);

} // namespace WholeNumber
