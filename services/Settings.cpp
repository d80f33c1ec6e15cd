#include "services/Settings.h"

#include "platform/base/Base64.h"
#include "platform/base/Numbers.h"
#include "platform/base/PreferenceStore.h"
#include "services/AsetusModuuli.h"

namespace {
using Key = Settings::Key;
using Form = Settings::Form;
} // namespace

// Every preference key of the system. Whole-number defaults of 0 mean "nothing known yet"; the
// image window's size defaults to its design size; the ppi default is the canvas's own 300.
const std::vector<Settings::Entry>& Settings::table()
{
    static const std::vector<Entry> entries = {
        // Magnifier window geometry, read at start-up and written at quit.
        {Key::Sli_top, "Sli_top", Form::WholeNumber, "0"},
        {Key::Sli_left, "Sli_left", Form::WholeNumber, "0"},
        {Key::Sli_kor, "Sli_kor", Form::WholeNumber, "0"},
        {Key::Sli_lev, "Sli_lev", Form::WholeNumber, "0"},
        // Information window geometry, read at start-up and written at quit.
        {Key::Ili_top, "Ili_top", Form::WholeNumber, "0"},
        {Key::Ili_left, "Ili_left", Form::WholeNumber, "0"},
        {Key::Ili_kor, "Ili_kor", Form::WholeNumber, "0"},
        {Key::Ili_lev, "Ili_lev", Form::WholeNumber, "0"},
        // The information list's column widths in the list's own text form; written at quit, also empty.
        {Key::InfoListanPalstaleveydet, "InfoListanPalstaleveydet", Form::FreeText, ""},
        // The last folder of the Open and crop-save dialogs; written at quit when one is known.
        {Key::ViimeksiAvattuKuvaKansio, "ViimeksiAvattuKuvaKansio", Form::Folder, ""},
        // Position of the image window that moved last; written on every move.
        {Key::IkkunaTop, "IkkunaTop", Form::WholeNumber, "0"},
        {Key::IkkunaLeft, "IkkunaLeft", Form::WholeNumber, "0"},
        // Print resolution of a new image window; written by the fixed resolution commands only.
        {Key::dpiarvo, "dpiarvo", Form::RealNumber, "300"},
        // Unit flags and the mask of a new image window; written each time they toggle.
        {Key::Nayta_cm, "Nayta_cm", Form::Boolean, "False"},
        {Key::Nayta_in, "Nayta_in", Form::Boolean, "False"},
        {Key::Nayta_px, "Nayta_px", Form::Boolean, "False"},
        {Key::Nayta_ppi, "Nayta_ppi", Form::Boolean, "False"},
        {Key::Nayta_pt, "Nayta_pt", Form::Boolean, "False"},
        {Key::UseMask, "UseMask", Form::Boolean, "False"},
        // Content size of a new image window; written on every resize.
        {Key::Kvi_lev, "Kvi_lev", Form::WholeNumber, "760"},
        {Key::Kvi_kor, "Kvi_kor", Form::WholeNumber, "500"},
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

bool Settings::isStored(Key key)
{
    return !AsetusModuuli::LueAsetus(name(key)).isEmpty();
}

QString Settings::storedOrDefault(Key key)
{
    const QString stored = AsetusModuuli::LueAsetus(name(key));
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
    QString text = storedOrDefault(key);
    if (platform::Numbers::namesNonFiniteNumber(text)) text = QString::fromLatin1(entry(key).defaultText);
    return platform::Numbers::val(text);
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
