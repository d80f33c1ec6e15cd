#include "services/Settings.h"

#include "platform/base/Base64.h"
#include "platform/base/Numbers.h"
#include "platform/base/PreferenceStore.h"
#include "platform/shell/Screens.h"
#include "services/AsetusModuuli.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {
using Key = Settings::Key;
using Form = Settings::Form;
using Check = Settings::Check;

// The largest side of a window the framework makes.
constexpr std::int64_t kLargestSide = 32000;

// Whether text holds a NUL character: no text this program stores does, and the store could only
// write it back in an encoded form of its own.
bool holdsNul(const QString& text)
{
    return text.contains(QChar(QChar::Null));
}

// The number at the start of text as Numbers::val reads it, when text starts with one (after
// blanks): a sign, digits with an optional fraction, an optional exponent. False for texts that
// name no number ("abc", "inf", "nan"), for numbers beyond the range of a double ("1e309", which
// val reads as 0) and for texts holding a NUL.
bool leadingNumber(const QString& text, double* value)
{
    if (holdsNul(text)) return false;
    return platform::Numbers::leadingFiniteNumber(text, value);
}

// A finite number that truncates to a whole number of 32 bits, as window coordinates are.
bool wholeNumberText(const QString& text, std::int64_t* value)
{
    double v = 0;
    if (!leadingNumber(text, &v)) return false;
    if (v <= -2147483648.0 || v >= 2147483648.0) return false;
    *value = platform::Numbers::truncate(v);
    return true;
}

// The screens' available areas: their union's edges and the largest width and height among them.
// Before the application object exists no screen is known (a first file's decode may start that
// early); then every place and size of the largest window side passes, and the window that opens
// later reads them again against the real screens.
struct ScreenSpan {
    std::int64_t left = -kLargestSide, top = -kLargestSide, right = kLargestSide, bottom = kLargestSide;
    std::int64_t widest = kLargestSide, tallest = kLargestSide;
};

ScreenSpan screenSpan()
{
    const QVector<QRect> areas = platform::Screens::availableGeometries();
    ScreenSpan span;
    bool first = true;
    for (const QRect& a : areas) {
        if (a.isEmpty()) continue;
        const std::int64_t right = std::int64_t(a.x()) + a.width();
        const std::int64_t bottom = std::int64_t(a.y()) + a.height();
        if (first) {
            span = {a.x(), a.y(), right, bottom, a.width(), a.height()};
            first = false;
            continue;
        }
        span.left = std::min<std::int64_t>(span.left, a.x());
        span.top = std::min<std::int64_t>(span.top, a.y());
        span.right = std::max(span.right, right);
        span.bottom = std::max(span.bottom, bottom);
        span.widest = std::max<std::int64_t>(span.widest, a.width());
        span.tallest = std::max<std::int64_t>(span.tallest, a.height());
    }
    return span;
}

// The first three entries of a column-width text, or "" when it has fewer or one of them is no width.
QString firstThreeColumnWidths(const QString& text)
{
    const QStringList entries = text.split(QLatin1Char(','));
    if (entries.size() < 3) return QString();
    QStringList kept;
    for (int i = 0; i < 3; ++i) {
        const QString entry = entries.at(i).trimmed();
        if (entry != QLatin1String("*")) {
            bool ok = false;
            const int width = entry.toInt(&ok);
            const bool digitsOnly = !entry.isEmpty() && std::all_of(entry.begin(), entry.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
            if (!ok || !digitsOnly || width > Settings::kWidestColumn) return QString();
        }
        kept << entry;
    }
    return kept.join(QLatin1Char(','));
}
} // namespace

// Every preference key of the system. Whole-number defaults of 0 mean "nothing known yet"; the
// image window's size defaults to its design size; the ppi default is the canvas's own 300.
const std::vector<Settings::Entry>& Settings::table()
{
    static const std::vector<Entry> entries = {
        // Magnifier window geometry, read at start-up and written at quit.
        {Key::Sli_top, "Sli_top", Form::WholeNumber, "0", Check::Top},
        {Key::Sli_left, "Sli_left", Form::WholeNumber, "0", Check::Left},
        {Key::Sli_kor, "Sli_kor", Form::WholeNumber, "0", Check::Height},
        {Key::Sli_lev, "Sli_lev", Form::WholeNumber, "0", Check::Width},
        // Information window geometry, read at start-up and written at quit.
        {Key::Ili_top, "Ili_top", Form::WholeNumber, "0", Check::Top},
        {Key::Ili_left, "Ili_left", Form::WholeNumber, "0", Check::Left},
        {Key::Ili_kor, "Ili_kor", Form::WholeNumber, "0", Check::Height},
        {Key::Ili_lev, "Ili_lev", Form::WholeNumber, "0", Check::Width},
        // The information list's column widths in the list's own text form; written at quit, also empty.
        {Key::InfoListanPalstaleveydet, "InfoListanPalstaleveydet", Form::FreeText, "", Check::ColumnWidths},
        // The last folder of the Open and crop-save dialogs; written at quit when one is known.
        {Key::ViimeksiAvattuKuvaKansio, "ViimeksiAvattuKuvaKansio", Form::Folder, "", Check::Any},
        // Position of the image window that moved last; written on every move.
        {Key::IkkunaTop, "IkkunaTop", Form::WholeNumber, "0", Check::Top},
        {Key::IkkunaLeft, "IkkunaLeft", Form::WholeNumber, "0", Check::Left},
        // Print resolution of a new image window; written by the fixed resolution commands only.
        {Key::dpiarvo, "dpiarvo", Form::RealNumber, "300", Check::Resolution},
        // Unit flags and the mask of a new image window; written each time they toggle.
        {Key::Nayta_cm, "Nayta_cm", Form::Boolean, "False", Check::Any},
        {Key::Nayta_in, "Nayta_in", Form::Boolean, "False", Check::Any},
        {Key::Nayta_px, "Nayta_px", Form::Boolean, "False", Check::Any},
        {Key::Nayta_ppi, "Nayta_ppi", Form::Boolean, "False", Check::Any},
        {Key::Nayta_pt, "Nayta_pt", Form::Boolean, "False", Check::Any},
        {Key::UseMask, "UseMask", Form::Boolean, "False", Check::Any},
        // Content size of a new image window; written on every resize.
        {Key::Kvi_lev, "Kvi_lev", Form::WholeNumber, "760", Check::Width},
        {Key::Kvi_kor, "Kvi_kor", Form::WholeNumber, "500", Check::Height},
    };
    return entries;
}

const Settings::Entry& Settings::entry(Key key)
{
    return table()[static_cast<std::size_t>(key)];
}

QString Settings::name(Key key)
{
    return QString::fromLatin1(entry(key).name);
}

Settings& Settings::instance()
{
    static Settings settings;
    // Queued connections and signal spies carry the key by its registered type.
    static const int keyType = qRegisterMetaType<Settings::Key>();
    (void)keyType;
    return settings;
}

QString Settings::checkedText(Key key, const QString& text)
{
    if (text.isEmpty()) return text;
    std::int64_t whole = 0;
    switch (entry(key).check) {
    case Check::Any:
        return holdsNul(text) ? QString() : text;
    case Check::Width:
    case Check::Height: {
        if (!wholeNumberText(text, &whole)) return QString();
        const ScreenSpan span = screenSpan();
        // The window's frame comes on top of its content: a content as large as a screen's whole
        // available area would put the title bar off the screen.
        const QMargins frame = platform::Screens::frameMargins();
        const bool across = entry(key).check == Check::Width;
        const std::int64_t largest =
            across ? span.widest - frame.left() - frame.right() : span.tallest - frame.top() - frame.bottom();
        return whole >= 0 && whole <= largest ? text : QString();
    }
    case Check::Left:
    case Check::Top: {
        if (!wholeNumberText(text, &whole)) return QString();
        const ScreenSpan span = screenSpan();
        const bool across = entry(key).check == Check::Left;
        const std::int64_t low = across ? span.left : span.top;
        const std::int64_t high = across ? span.right : span.bottom;
        const std::int64_t largest = across ? span.widest : span.tallest;
        // The window's near edge no closer than kGrip to the far side of the screens, and its far
        // edge, at the largest size a stored size may have, at least kGrip onto them.
        return whole <= high - kGrip && whole + largest >= low + kGrip ? text : QString();
    }
    case Check::Resolution: {
        double ppi = 0;
        if (!leadingNumber(text, &ppi)) return QString();
        return ppi >= kLowestPpi && ppi <= kHighestPpi ? text : QString();
    }
    case Check::ColumnWidths: {
        const QString kept = firstThreeColumnWidths(text);
        return kept.isEmpty() ? QString::fromLatin1(kDefaultColumnWidths) : kept;
    }
    }
    return text;
}

QString Settings::storedChecked(Key key)
{
    const QString keyName = name(key);
    const QString stored = AsetusModuuli::LueAsetus(keyName);
    const QString kept = checkedText(key, stored);
    // What fails its check is not carried on: the store keeps the text that was used (or nothing).
    if (kept != stored) AsetusModuuli::KirjoitaAsetus(keyName, kept);
    return kept;
}

bool Settings::isStored(Key key)
{
    return !storedChecked(key).isEmpty();
}

QString Settings::storedOrDefault(Key key)
{
    const QString stored = storedChecked(key);
    if (!stored.isEmpty()) return stored;
    return QString::fromLatin1(entry(key).defaultText);
}

std::int64_t Settings::wholeNumber(Key key)
{
    Q_ASSERT(entry(key).form == Form::WholeNumber);
    return platform::Numbers::truncate(platform::Numbers::val(storedOrDefault(key)));
}

double Settings::realNumber(Key key)
{
    Q_ASSERT(entry(key).form == Form::RealNumber);
    return platform::Numbers::val(storedOrDefault(key));
}

bool Settings::boolean(Key key)
{
    Q_ASSERT(entry(key).form == Form::Boolean);
    return storedOrDefault(key) == QLatin1String("True");
}

QString Settings::folder(Key key)
{
    Q_ASSERT(entry(key).form == Form::Folder);
    const QString text = storedOrDefault(key);
    if (text.isEmpty()) return QString();
    return QString::fromUtf8(platform::Base64::decode(text));
}

QString Settings::text(Key key)
{
    Q_ASSERT(entry(key).form == Form::FreeText);
    return storedOrDefault(key);
}

void Settings::write(Key key, const QString& storedText)
{
    const QString keyName = name(key);
    const bool differs = AsetusModuuli::LueAsetus(keyName) != storedText;
    AsetusModuuli::KirjoitaAsetus(keyName, storedText);
    if (differs) Q_EMIT instance().changed(key);
}

void Settings::setWholeNumber(Key key, std::int64_t value)
{
    Q_ASSERT(entry(key).form == Form::WholeNumber);
    write(key, QString::number(value));
}

void Settings::setRealNumber(Key key, double value)
{
    Q_ASSERT(entry(key).form == Form::RealNumber);
    write(key, platform::Numbers::realText(value));
}

void Settings::setBoolean(Key key, bool value)
{
    Q_ASSERT(entry(key).form == Form::Boolean);
    write(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void Settings::setFolder(Key key, const QString& path)
{
    Q_ASSERT(entry(key).form == Form::Folder);
    write(key, platform::Base64::encode(path.toUtf8(), 76));
}

void Settings::setText(Key key, const QString& value)
{
    Q_ASSERT(entry(key).form == Form::FreeText);
    write(key, value);
}

bool Settings::flush()
{
    return platform::PreferenceStore::flush();
}
