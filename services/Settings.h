#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

// Every preference of the system in one typed table: each key with the form of its stored text and
// its default. All reads and writes of preferences go through here; the texts themselves are kept by
// AsetusModuuli. Writes reach the disk on the store's idle timer and at quit (flush()).
//
// A getter reads the stored text, checks it against what its key allows (Check) and converts it by
// the key's form; a missing or empty text gives the key's default, and so does a text that fails its
// check, which is then erased from the store so that no later run meets it again. A setter writes
// the value's stored form and emits changed() when the stored text changes.
class Settings : public QObject {
    Q_OBJECT
public:
    // The keys, named as they are stored.
    enum class Key {
        Sli_top,
        Sli_left,
        Sli_kor,
        Sli_lev,
        Ili_top,
        Ili_left,
        Ili_kor,
        Ili_lev,
        InfoListanPalstaleveydet,
        ViimeksiAvattuKuvaKansio,
        IkkunaTop,
        IkkunaLeft,
        dpiarvo,
        Nayta_cm,
        Nayta_in,
        Nayta_px,
        Nayta_ppi,
        Nayta_pt,
        UseMask,
        Kvi_lev,
        Kvi_kor,
    };
    Q_ENUM(Key)

    // How a value is written as text.
    enum class Form {
        // Decimal text of a signed 64-bit number ("-3"). Read as a real number with "." and
        // truncated toward zero, so "12.9" reads 12, "7px" reads 7 and "abc" reads 0.
        WholeNumber,
        // Decimal text of a real number ("300", "250.5"). A text that names a non-finite number
        // ("inf", "nan") reads as the default.
        RealNumber,
        // Exactly "True" or "False"; any other text ("true", "1") reads as false.
        Boolean,
        // The folder's path as UTF-8 in Base64, a line feed after every 76 characters.
        Folder,
        // Stored and read back unchanged.
        FreeText,
    };

    // What a stored text must be for its key to keep it.
    enum class Check {
        // Any text (the Booleans, whose other texts read as false; the folder).
        Any,
        // A window's width or height in points: a finite whole number from 0 to the width (height)
        // of the largest available area among the screens less the window's frame.
        Width,
        Height,
        // A window's left or top in points: a finite whole number that leaves at least kGrip points
        // of a window as large as the largest available area on a screen, so that its title bar can
        // be reached and dragged.
        Left,
        Top,
        // A print resolution in ppi from kLowestPpi to kHighestPpi.
        Resolution,
        // The information list's column widths: at least three comma-separated entries, each "*" or
        // a whole number of points up to kWidestColumn; only the first three are kept, and a text
        // that fails reads as kDefaultColumnWidths.
        ColumnWidths,
    };

    // Points of a window that must stay on a screen for its title bar to be dragged.
    static constexpr int kGrip = 40;
    // The resolutions kept from the store: every fixed resolution command lies between them, and
    // pixel sizes at them give size labels of a few digits.
    static constexpr double kLowestPpi = 1.0;
    static constexpr double kHighestPpi = 10000.0;
    static constexpr int kWidestColumn = 32000;
    static constexpr const char* kDefaultColumnWidths = "90,180,*";

    struct Entry {
        Key key;
        const char* name;
        Form form;
        // The value when the stored text is missing or empty, written in the key's stored form.
        const char* defaultText;
        Check check;
    };

    // The table: every key in the order of Key.
    static const std::vector<Entry>& table();
    static const Entry& entry(Key key);
    static QString name(Key key);

    // The one instance, for the changed() signal.
    static Settings& instance();

    // Whether a non-empty text that passes the key's check is stored under key.
    static bool isStored(Key key);
    // The text to use for a stored non-empty text under key: the text itself when it passes the
    // key's check, the kept part of it (column widths), or "" (missing) when it fails. Checks that
    // concern windows measure the screens as they are now; before the application object knows its
    // screens they allow the framework's largest window side, 32000 points, either way.
    static QString checkedText(Key key, const QString& text);

    static std::int64_t wholeNumber(Key key);
    static double realNumber(Key key);
    static bool boolean(Key key);
    // The folder's path; "" when none is stored.
    static QString folder(Key key);
    static QString text(Key key);

    static void setWholeNumber(Key key, std::int64_t value);
    static void setRealNumber(Key key, double value);
    static void setBoolean(Key key, bool value);
    static void setFolder(Key key, const QString& path);
    static void setText(Key key, const QString& value);

    // Writes every pending value to disk now (the quit sequence calls it). False when that failed;
    // the failure is in the system log.
    static bool flush();

Q_SIGNALS:
    // A setter changed the text stored under key.
    void changed(Settings::Key key);

private:
    Settings() = default;
    static QString storedOrDefault(Key key);
    // The stored text after its check; a text that the check changed is replaced in the store.
    static QString storedChecked(Key key);
    static void write(Key key, const QString& storedText);
};
