#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace platform {

// Numbers written by a format mask in the user's locale, as the desktop framework's Format(value, mask)
// writes them.
//
// Mask characters:
//   "#"  a digit shown only where it is significant: no leading zeros before the point, no trailing
//        zeros after it (0.5 with "#.##" gives ".5", 3 with "#.##" gives "3");
//   "0"  a digit always shown (0.5 with "0.0" gives "0.5", 3 with "#.00" gives "3.00");
//   "."  the locale's decimal separator; dropped when no decimal digit follows it;
//   "+"  a sign is always written ("+2", "-2"); "-" writes the minus for negative numbers only,
//        which is also what a mask without a sign character does.
// Other characters are ignored. The whole part is always written in full (no grouping separators),
// whatever the number of "#" before the point. The number of placeholders after the point is the most
// decimal places shown; the value is rounded there, half away from zero, from the exact value of the
// double (2.675 is stored as 2.67499999… and gives "2.67" with "#.##").
// A result without any digit (0 with "#", 0.001 with "#.##") is written "0"; a value that rounds to
// zero carries no minus sign. Digits are ASCII; signs are "+" and "-". NaN gives "NaN" and the
// infinities "INF" and "-INF" ("+INF" with a "+" mask).
class NumberFormat {
public:
    static QString format(double value, const QString& mask);

    // The user's decimal separator (the character between "1" and "2" in format(1.2, "#.#")).
    static QChar decimalSeparator();

    // Test seam: format with this locale instead of the user's (QLocale()).
    static void setLocaleOverride(const QLocale& locale);
    // Test seam: back to the user's locale.
    static void clearLocaleOverride();
};

} // namespace platform
