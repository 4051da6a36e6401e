/*
 * Turns text into an int in one pass from left to right: blanks, sign, base prefix, then digits,
 * with nullopt for whatever does not fit.
 */
#include "WholeNumber.h"

#include <limits>

namespace WholeNumber {

std::optional<int> parse(const QString &text)
{
    int i = 0;
    const int len = text.size();
    while (i < len && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < len && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < len && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < len && text.at(i) == QLatin1Char('0')
        && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing is left to read: the text was empty or blank, or ended after its sign or prefix, as
    // "-" and "0x" do.
    if (i >= len)
        return std::nullopt;
    qint64 value = 0;
    for (; i < len; ++i) {
        const ushort c = text.at(i).unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Checked at each digit, so that a long run of digits cannot overflow the qint64.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        // $FFFFFFFF becomes -1 here, and so "-$FFFFFFFF" gives 1.
        value = static_cast<qint32>(static_cast<quint32>(value));
    }
    if (negative)
        value = -value;
    // Tested after the sign is applied: -2147483648 passes, 2147483648 does not, and neither does
    // "-$80000000", which negates to 2147483648.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace WholeNumber
