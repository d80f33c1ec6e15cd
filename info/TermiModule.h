#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Window;
}

// The terms module of the information window: the texts it shows for metadata values, among them
// exposure times as fractions of a second, and the text split that the whole application uses.
// A module without instances; everything is static and runs on the user-interface thread, except
// the start-up build of the reciprocal table, which runs as a job of the worker pool into a table
// of its own.
class TermiModule {
public:
    // Cuts text at every occurrence of separator (searched from the start, occurrences do not
    // overlap, case-sensitive) and returns what stands between them, empty elements included:
    // n occurrences give n + 1 elements. An empty separator cuts the text into its characters (a
    // surrogate pair stays one character). An empty text gives one empty element, whatever the
    // separator.
    static QStringList Zplit(const QString& text, const QString& separator);

    // Builds the reciprocal table: for n = 2 … 99,999 the decimals of 1/n written with up to 19
    // places (the exact value of the double rounded there, trailing zeros dropped) in Desimaaliosa,
    // n in ViivanAlle, and all entries joined with "\n" in DesimaaliosatSamassa. 1/1 is written "1"
    // without a separator and so gives no entry: the table holds 99,998 entries. Called once at
    // start-up; a second call builds the table afresh instead of appending to it.
    static void AlustaDesimaaliluvut();
    // Starts the same build as a job of the worker pool and returns at once: start-up uses it, so
    // that the first window does not wait for a table that only the information window reads. Every reader of the table here (PalautaKokoLuku, DesimaaliMurtoluvuksi) makes it whole
    // first (OdotaDesimaaliluvut); code that reads the table's members directly calls
    // OdotaDesimaaliluvut before it does.
    static void AlustaDesimaaliluvutTaustalla();
    // Makes the table whole for its reader without waiting for another thread: takes the table of a
    // background build that has ended; otherwise the build is dropped or stopped and the table is
    // built here (about ten milliseconds), at the reader's own priority. At once when the table is
    // whole.
    static void OdotaDesimaaliluvut();

    // The text from the first occurrence of digits in DesimaaliosatSamassa up to the next line end:
    // a whole entry when the occurrence begins one, else the tail of the entry that holds it. Empty
    // when digits are empty, do not occur, or first occur in the last entry.
    static QString PalautaKokoLuku(const QString& digits);

    // A decimal value text (".004", "1,5" with a decimal comma) as "whole|numerator|denominator", or
    // "" when it is not one number with one decimal separator (the user's, else ".") or has more
    // than 18 decimals. A fractional part that is the 1/n of the table gives 1 over n: the entry must
    // equal the decimals, or, for 11 or more decimals, begin with their first 11 (the 15-place text
    // of a recurring 1/3 or 1/60); the smallest such n wins. Other fractional parts become their
    // digits over a power of ten, numerators from 1000 on cut to three even-ended significant
    // digits, reduced by 5 and by 2. A negative value whose whole part is 0 carries its minus on the
    // numerator ("-.5" gives "0|-1|2").
    static QString DesimaaliMurtoluvuksi(const QString& valueText);

    // The readable name of a metadata key for the list's "Tag Name" column: the 110 keys the list
    // knows are split into words ("ISOSpeedRatings" gives "ISO Speed Ratings", "FocalLenIn35mmFilm"
    // gives "Focal Len In 35mm Film"), a few have names of their own ("XResolution" stays, so does
    // "Pixel XDimension"); any other key is returned unchanged. Case-sensitive.
    static QString PalautaLuettavaKeyNimi(const QString& key);

    // The value text with its explanation for the list's "Value" column: coded values of 18 keys
    // get their meaning in parentheses ("3 (Spot)"), exposure times their fraction of a second
    // (".125 (1/8 sec)"), the flash value its bit fields in words; the APEX shutter-speed value
    // gets the time 2^(-v) it stands for ("10.727 (1/1695 sec)") and the APEX aperture value is
    // replaced by its f-number 2^(v/2) ("F/16" for 8); other keys and unlisted codes keep the
    // value text. Case-sensitive.
    static QString ArvonSelitykset(const QString& key, const QString& valueText);

    // The binary digits of n, most significant first, at least two ("00", "01", "10", "101").
    // A negative n has no binary digits here and gives "".
    static QString KymppiBinaariksi(qint64 n);

    // The flash phrases of a binary digit string (bit 0 last), joined with ", "; "" for "".
    static QString FlashToiminnot(const QString& bits);

    // The reciprocal table, filled by AlustaDesimaaliluvut and read-only afterwards.
    static QStringList Desimaaliosa;       // the decimals of 1/n, in increasing n
    static QStringList ViivanAlle;         // n as decimal text, index-aligned with Desimaaliosa
    static QString DesimaaliosatSamassa;   // the entries of Desimaaliosa joined with "\n"

    // Test seam: empties the table, as before start-up.
    static void resetTableForTests();

    // The front image window: the first image window in the window list, front to back, hidden
    // ones included; companion windows never count. Null when there is none. The window list's
    // front document window: image windows are the application's only document windows.
    static platform::Window* MikaIkkuna();
};
