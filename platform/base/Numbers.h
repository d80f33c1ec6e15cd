#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Conversions between texts and numbers as the framework does them.
class Numbers {
public:
    // The number at the start of text, with "." as the decimal point ("12.9" is 12.9, "3abc" is 3,
    // "abc" and "" are 0). Leading blanks are skipped; an exponent is accepted.
    static double val(const QString& text);

    // The number at the start of text as val() reads it, into value. False (and 0) when text starts
    // with no number or with one beyond the range of a double ("1e309", a 400-digit whole number),
    // which val() reads as 0.
    static bool leadingFiniteNumber(const QString& text, double* value);

    // Whether text names a number that is not finite ("inf", "-Infinity", "nan", "1e999"): such a
    // stored value is ignored rather than read as 0.
    static bool namesNonFiniteNumber(const QString& text);

    // The number in text written in the user's locale (typed values); 0 when it is not a number.
    static double fromLocaleText(const QString& text, bool* ok = nullptr);

    // The number at the start of text written in the user's locale, read like val(): leading blanks
    // skipped, an optional sign, digits, the user's decimal separator and digits, an optional
    // exponent; the rest of the text is ignored and no number gives 0. Strict: a group separator
    // ends the number, so "0.004" in a locale whose decimal separator is "," reads as 0, never 4.
    static double leadingLocaleNumber(const QString& text);

    // The whole of text as one number in the user's locale, else with "." as the point; no group
    // separators, blanks around it allowed. False (and 0) when text is no such number.
    static bool strictNumber(const QString& text, double* value);

    // Truncation toward zero into a 64-bit whole number. NaN gives 0 and values beyond the range
    // give the nearest end of it, so no undefined cast is ever made.
    static std::int64_t truncate(double value);

    // The decimal text of a real number as the framework's general conversion writes it:
    // whole values without a fraction ("300"), others with up to 15 significant digits ("250.5").
    static QString realText(double value);
};

} // namespace platform
