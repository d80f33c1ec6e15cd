// The table of preference keys: every key with its form and default, how stored texts read, the
// texts that the setters store, and the changed signal.
#include "services/Settings.h"

#include "platform/base/Base64.h"
#include "platform/base/PreferenceStore.h"
#include "platform/shell/Screens.h"
#include "services/AsetusModuuli.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace {

using Key = Settings::Key;
using Form = Settings::Form;

std::string s(const QString& text)
{
    return text.toStdString();
}

class SettingsTest : public ::testing::Test {
protected:
    // Each test writes prefs.ini in its own temporary directory and sees a fixed 1280 × 800
    // screen, so the screen-bound limits checked below are known.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        platform::PreferenceStore::setFilePathOverride(dir_.filePath(QStringLiteral("prefs.ini")));
        platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 1280, 800));
    }
    // Empty overrides restore the normal screen geometry and preference file path.
    void TearDown() override
    {
        platform::Screens::setAvailableGeometryOverride(QRect());
        platform::PreferenceStore::setFilePathOverride(QString());
    }
    // store writes raw text under the key's stored name, bypassing the typed setters so that
    // damaged or odd texts can be planted; stored reads the raw text back without any check.
    static void store(Key key, const char* text) { AsetusModuuli::KirjoitaAsetus(Settings::name(key), QString::fromUtf8(text)); }
    static QString stored(Key key) { return AsetusModuuli::LueAsetus(Settings::name(key)); }

    // QTemporaryDir removes its directory, and the preference file inside it, when the fixture is
    // destroyed.
    QTemporaryDir dir_;
};

TEST_F(SettingsTest, TheTableHoldsEveryKeyOnceWithItsFormAndDefault)
{
    struct Expected { const char* name; Form form; const char* defaultText; };
    // Listed in enum order, since row i is compared with table row i.
    const Expected expected[] = {
        {"Sli_top", Form::WholeNumber, "0"},      {"Sli_left", Form::WholeNumber, "0"},
        {"Sli_kor", Form::WholeNumber, "0"},      {"Sli_lev", Form::WholeNumber, "0"},
        {"Ili_top", Form::WholeNumber, "0"},      {"Ili_left", Form::WholeNumber, "0"},
        {"Ili_kor", Form::WholeNumber, "0"},      {"Ili_lev", Form::WholeNumber, "0"},
        {"InfoListanPalstaleveydet", Form::FreeText, ""},
        {"ViimeksiAvattuKuvaKansio", Form::Folder, ""},
        {"IkkunaTop", Form::WholeNumber, "0"},    {"IkkunaLeft", Form::WholeNumber, "0"},
        {"dpiarvo", Form::RealNumber, "300"},
        {"Nayta_cm", Form::Boolean, "False"},     {"Nayta_in", Form::Boolean, "False"},
        {"Nayta_px", Form::Boolean, "False"},     {"Nayta_ppi", Form::Boolean, "False"},
        {"Nayta_pt", Form::Boolean, "False"},     {"UseMask", Form::Boolean, "False"},
        {"Kvi_lev", Form::WholeNumber, "760"},    {"Kvi_kor", Form::WholeNumber, "500"},
    };
    const auto& table = Settings::table();
    ASSERT_EQ(table.size(), std::size(expected));
    const QMetaEnum keys = QMetaEnum::fromType<Key>();
    ASSERT_EQ(static_cast<std::size_t>(keys.keyCount()), std::size(expected));
    std::set<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Settings::Entry& e = table[i];
        SCOPED_TRACE(expected[i].name);
        // Each key's numeric value equals its row index, which lets a key address its row
        // directly.
        EXPECT_EQ(static_cast<std::size_t>(e.key), i);
        EXPECT_EQ(std::string(e.name), std::string(expected[i].name));
        // The enumerator is spelled as the stored key.
        EXPECT_EQ(std::string(keys.valueToKey(static_cast<int>(e.key))), std::string(e.name));
        EXPECT_EQ(e.form, expected[i].form);
        EXPECT_EQ(std::string(e.defaultText), std::string(expected[i].defaultText));
        // entry() returns a reference to the same table row, not a copy.
        EXPECT_EQ(&Settings::entry(e.key), &e);
        names.insert(e.name);
    }
    // The set proves no stored name appears twice.
    EXPECT_EQ(names.size(), table.size());
}

TEST_F(SettingsTest, MissingOrEmptyTextsGiveTheDefaults)
{
    for (const Settings::Entry& e : Settings::table()) {
        SCOPED_TRACE(e.name);
        // nullptr stands for nothing stored, and "" stores an empty text. Both must report not
        // stored and read as the default. The first pass relies on the fresh file holding no value
        // for the key.
        for (const char* text : {static_cast<const char*>(nullptr), ""}) {
            if (text) store(e.key, text);
            EXPECT_FALSE(Settings::isStored(e.key));
            switch (e.form) {
            case Form::WholeNumber: EXPECT_EQ(Settings::wholeNumber(e.key), QString::fromLatin1(e.defaultText).toLongLong()); break;
            // dpiarvo, the only RealNumber key, has the default "300".
            case Form::RealNumber: EXPECT_EQ(Settings::realNumber(e.key), 300.0); break;
            // Every Boolean key defaults to "False".
            case Form::Boolean: EXPECT_FALSE(Settings::boolean(e.key)); break;
            case Form::Folder: EXPECT_EQ(s(Settings::folder(e.key)), ""); break;
            case Form::FreeText: EXPECT_EQ(s(Settings::text(e.key)), ""); break;
            }
        }
    }
}

// A 1280 × 800 screen: widths up to 1280 and heights up to 800; a left up to 1240 and a top up to
// 760 (40 points of a window stay on the screen), a left down to -1240 and a top down to -760.
TEST_F(SettingsTest, WholeNumbersAreCheckedThenTruncatedTowardZero)
{
    // How one stored text reads for three keys: a top (Sli_top), a left (IkkunaLeft) and a width
    // with default 760 (Kvi_lev). For example, "761" is above the top limit of 760, so the top
    // gives 0, while the left and the width keep 761. "-3.7" truncates to -3 for top and left, but
    // as a width it is out of range and gives 760.
    struct Case { const char* stored; std::int64_t top, left, width; };
    const Case cases[] = {
        {"12.9", 12, 12, 12},      {"-3.7", -3, -3, 760},       {"0", 0, 0, 0},
        {"abc", 0, 0, 760},        {"7px", 7, 7, 7},            {" 42", 42, 42, 42},
        {"1e3", 0, 1000, 1000},    {"760", 760, 760, 760},      {"761", 0, 761, 761},
        {"1240", 0, 1240, 1240},   {"1241", 0, 0, 1241},        {"1281", 0, 0, 760},
        {"-760", -760, -760, 760}, {"-761", 0, -761, 760},      {"-1241", 0, 0, 760},
        {"1e300", 0, 0, 760},      {"-1e300", 0, 0, 760},       {"100000", 0, 0, 760},
        {"-99999999", 0, 0, 760},  {"nan", 0, 0, 760},          {"inf", 0, 0, 760},
        {"-inf", 0, 0, 760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // "7px" and " 42" read their leading numbers. "1e3" is 1000, which is over the top limit
        // but fits the left and the width.
        const std::pair<Key, std::int64_t> reads[] = {{Key::Sli_top, c.top}, {Key::IkkunaLeft, c.left}, {Key::Kvi_lev, c.width}};
        for (const auto& [key, expected] : reads) {
            store(key, c.stored);
            EXPECT_EQ(Settings::wholeNumber(key), expected) << s(Settings::name(key));
            // A text that fails its check is erased, so that it is not written back.
            const bool kept = Settings::checkedText(key, QString::fromLatin1(c.stored)) == QLatin1String(c.stored);
            EXPECT_EQ(s(stored(key)), kept ? std::string(c.stored) : std::string()) << s(Settings::name(key));
            EXPECT_EQ(Settings::isStored(key), kept);
        }
    }
}

TEST_F(SettingsTest, TheResolutionIsKeptOnlyWithinTheRangeTheLabelsCanPrint)
{
    struct Case { const char* stored; double expected; };
    // The accepted range runs from 1 to 10000. Zero, negatives, 0.5, 10001, infinities, NaN, tiny
    // and huge values all give 300, while "72abc" reads its leading 72.
    const Case cases[] = {
        {"300", 300},   {"250.5", 250.5}, {"72abc", 72},   {"1", 1},         {"10000", 10000},
        {"abc", 300},   {"0", 300},       {"-5", 300},     {"0.5", 300},     {"10001", 300},
        {"inf", 300},   {"-Infinity", 300}, {"nan", 300},  {"1e999", 300},   {"1e-300", 300},
        {"1e308", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store(Key::dpiarvo, c.stored);
        EXPECT_EQ(Settings::realNumber(Key::dpiarvo), c.expected);
    }
}

// Numbers beyond a double's range and texts holding a NUL are damaged values like any other: they
// read as the default and are erased from the store, never written back. Each comes from the file
// itself, as another program or a broken disk would leave it.
TEST_F(SettingsTest, NumbersBeyondADoubleAndNulsFailTheirCheck)
{
    // A run of 400 nines is a number beyond the largest double.
    const QByteArray fourHundredDigits(400, '9');
    struct Case { QByteArray line; Key key; const char* read; };
    const Case cases[] = {
        {"Kvi_lev=1e309", Key::Kvi_lev, "760"},
        {"Kvi_kor=-1e309", Key::Kvi_kor, "500"},
        {"Kvi_lev=" + fourHundredDigits, Key::Kvi_lev, "760"},
        {"Sli_lev=" + fourHundredDigits + ".5", Key::Sli_lev, "0"},
        {"IkkunaLeft=1e309", Key::IkkunaLeft, "0"},
        {"dpiarvo=" + fourHundredDigits, Key::dpiarvo, "300"},
        // "\\0" is the file's escape for a NUL character.
        {"Kvi_lev=900\\0", Key::Kvi_lev, "760"},
        {"dpiarvo=600\\0x", Key::dpiarvo, "300"},
        {"UseMask=True\\0", Key::UseMask, "False"},
        {"Nayta_cm=Tr\\0ue", Key::Nayta_cm, "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.left(40).toStdString());
        const QString path = platform::PreferenceStore::filePath();
        // The file is removed and rewritten for each case, so only the one damaged line sits under
        // [General].
        QFile::remove(path);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The bytes go straight into the file, as another program would leave them, rather
            // than through store().
            file.write("[General]\n" + c.line + "\n");
        }
        // The file holds the damaged text.
        ASSERT_FALSE(stored(c.key).isEmpty());
        EXPECT_FALSE(Settings::isStored(c.key));
        switch (Settings::entry(c.key).form) {
        // The expected value is parsed from the case's read text with the conversion that matches
        // the key's form.
        case Form::WholeNumber: EXPECT_EQ(Settings::wholeNumber(c.key), QByteArray(c.read).toLongLong()); break;
        case Form::RealNumber: EXPECT_EQ(Settings::realNumber(c.key), QByteArray(c.read).toDouble()); break;
        case Form::Boolean: EXPECT_EQ(Settings::boolean(c.key), QByteArray(c.read) == "True"); break;
        // These cases cover only number and Boolean keys; any other form fails the test.
        default: FAIL();
        }
        // Erased, so that the next flush does not carry it on.
        EXPECT_EQ(s(stored(c.key)), "");
        // After the flush, the file must hold neither the damaged numbers nor an "@String" entry.
        ASSERT_TRUE(Settings::flush());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        EXPECT_FALSE(after.contains("@String")) << after.toStdString();
        EXPECT_FALSE(after.contains("e309")) << after.toStdString();
        EXPECT_FALSE(after.contains("9999999999")) << after.toStdString();
    }
}

TEST_F(SettingsTest, ColumnWidthsKeepTheirFirstThreeEntriesOrFallBack)
{
    struct Case { const char* stored; const char* read; };
    // The first three comma-separated entries are kept, with spaces trimmed and extra entries
    // dropped, and "*" is allowed. Fewer than three entries, empty or non-numeric entries,
    // negatives, an exponent, or 32001 give the fallback "90,180,*".
    const Case cases[] = {
        {"90,180,*", "90,180,*"},   {"70, 150 ,*", "70,150,*"}, {"1,2,3,4,5", "1,2,3"}, {"*,*,*", "*,*,*"},
        {"0,0,0", "0,0,0"},         {"1,2", "90,180,*"},        {"wide", "90,180,*"},   {"a,b,c", "90,180,*"},
        {"-5,2,*", "90,180,*"},     {"32001,1,*", "90,180,*"},  {"1e3,2,*", "90,180,*"}, {",,", "90,180,*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store(Key::InfoListanPalstaleveydet, c.stored);
        EXPECT_EQ(s(Settings::text(Key::InfoListanPalstaleveydet)), c.read);
        // The store keeps what was read.
        EXPECT_EQ(s(stored(Key::InfoListanPalstaleveydet)), c.read);
    }
}

TEST_F(SettingsTest, SizesAndPlacesFollowTheScreensOfThisRun)
{
    // A second screen to the right, taller than the first.
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 2560, 1440));
    store(Key::Kvi_lev, "2000");
    store(Key::Ili_left, "2500");
    // Both values lie within 2560 × 1440 and read as stored.
    EXPECT_EQ(Settings::wholeNumber(Key::Kvi_lev), 2000);
    EXPECT_EQ(Settings::wholeNumber(Key::Ili_left), 2500);
    // Unplugged: the same values now leave the window out of reach.
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 1280, 800));
    // The same stored texts are checked against the current screens on each read: 2000 is wider
    // than 1280 and gives 760, and 2500 is beyond the left limit of 1240 and gives 0.
    EXPECT_EQ(Settings::wholeNumber(Key::Kvi_lev), 760);
    EXPECT_EQ(Settings::wholeNumber(Key::Ili_left), 0);
}

TEST_F(SettingsTest, OnlyTheExactTextTrueIsTrue)
{
    struct Case { const char* stored; bool expected; };
    // Lowercase, uppercase, "1" and a trailing space all read as false.
    const Case cases[] = {{"True", true}, {"False", false}, {"true", false}, {"TRUE", false}, {"1", false}, {"True ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store(Key::UseMask, c.stored);
        EXPECT_EQ(Settings::boolean(Key::UseMask), c.expected);
    }
}

TEST_F(SettingsTest, SettersStoreTheFormsThatEarlierRunsWrote)
{
    // A path long enough that its encoded form spans more than one line.
    const QString longFolder = QStringLiteral("/home/someone/Pictures/holiday pictures from a long and winding journey");
    Settings::setWholeNumber(Key::Sli_left, -3);
    Settings::setWholeNumber(Key::Kvi_lev, 1000);
    Settings::setRealNumber(Key::dpiarvo, 1200);
    Settings::setBoolean(Key::Nayta_cm, true);
    Settings::setBoolean(Key::Nayta_in, false);
    Settings::setText(Key::InfoListanPalstaleveydet, QStringLiteral("90,180,*"));
    // The folder is stored as the base64 of its UTF-8 bytes, broken into lines of 76 characters.
    Settings::setFolder(Key::ViimeksiAvattuKuvaKansio, longFolder);

    EXPECT_EQ(s(stored(Key::Sli_left)), "-3");
    EXPECT_EQ(s(stored(Key::Kvi_lev)), "1000");
    EXPECT_EQ(s(stored(Key::dpiarvo)), "1200");
    EXPECT_EQ(s(stored(Key::Nayta_cm)), "True");
    EXPECT_EQ(s(stored(Key::Nayta_in)), "False");
    EXPECT_EQ(s(stored(Key::InfoListanPalstaleveydet)), "90,180,*");
    const QString folderText = stored(Key::ViimeksiAvattuKuvaKansio);
    EXPECT_EQ(s(folderText), s(platform::Base64::encode(longFolder.toUtf8(), 76)));
    const QStringList lines = folderText.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    // Every line but the last is exactly 76 characters long.
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);

    // And each reads back as written.
    EXPECT_EQ(Settings::wholeNumber(Key::Sli_left), -3);
    EXPECT_EQ(Settings::realNumber(Key::dpiarvo), 1200.0);
    EXPECT_TRUE(Settings::boolean(Key::Nayta_cm));
    EXPECT_EQ(s(Settings::folder(Key::ViimeksiAvattuKuvaKansio)), s(longFolder));
    EXPECT_EQ(s(Settings::text(Key::InfoListanPalstaleveydet)), "90,180,*");

    // An empty text is written, and reads as missing.
    Settings::setText(Key::InfoListanPalstaleveydet, QString());
    // The empty text that was written counts as not stored.
    EXPECT_FALSE(Settings::isStored(Key::InfoListanPalstaleveydet));
}

TEST_F(SettingsTest, ChangedIsSignalledWhenTheStoredTextChanges)
{
    // Records each changed(Key) emission with its key.
    QSignalSpy changed(&Settings::instance(), &Settings::changed);
    Settings::setBoolean(Key::UseMask, true);
    Settings::setBoolean(Key::UseMask, true);   // the same text again
    Settings::setWholeNumber(Key::IkkunaTop, 120);
    Settings::setWholeNumber(Key::IkkunaTop, 121);
    // Four setter calls give three signals. The repeated "True" changes nothing, while 120
    // followed by 121 changes the text twice.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).value<Key>(), Key::UseMask);
    EXPECT_EQ(changed.at(1).at(0).value<Key>(), Key::IkkunaTop);
    EXPECT_EQ(changed.at(2).at(0).value<Key>(), Key::IkkunaTop);
}

TEST_F(SettingsTest, FlushPutsTheWritesOnDisk)
{
    Settings::setWholeNumber(Key::Kvi_kor, 620);
    // A setter's write stays pending until flush, which clears the pending state; the raw read
    // still gives "620".
    EXPECT_TRUE(platform::PreferenceStore::hasPendingWrites());
    EXPECT_TRUE(Settings::flush());
    EXPECT_FALSE(platform::PreferenceStore::hasPendingWrites());
    EXPECT_EQ(s(stored(Key::Kvi_kor)), "620");
}

} // namespace
