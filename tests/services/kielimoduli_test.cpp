/*
 * Checks the Kielimoduli text constants. Each accessor gives its English default when no
 * translation applies, and the Finnish table served by platform::Localization supplies every key
 * of the form "Kielimoduli.<name>". The language comes first from an explicit argument, then from
 * the forced language, then from the default QLocale. The kTexts table fixes the order and English
 * of all constants; it is compared with Kielimoduli::all(), byName, the Qt Linguist .ts file and
 * the compiled .qm resource. The fixture clears the forced language and resets the locale around
 * each test so that no choice leaks into the next, and one test reruns this executable with an
 * edited environment, the KielimoduliInTheUsersLanguage test being its child side.
 */
#include "services/Kielimoduli.h"

#include "platform/base/Localization.h"
#include "platform/base/Resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Accessor = QString (*)(const QString&);

// One row per constant: its name, its accessor (which takes a language code, where an empty code
// means automatic choice), and its English default as UTF-8.
struct TextCase {
    const char* name;
    Accessor accessor;
    const char* english;
};

// Every constant with its English default, in the module's order.
const TextCase kTexts[] = {
    {"kMenuTyokalut", &Kielimoduli::kMenuTyokalut, "Tools"},
    {"kMenuAvaa", &Kielimoduli::kMenuAvaa, "Open"},
    {"kMenuPyoritaOikealle", &Kielimoduli::kMenuPyoritaOikealle, "Rotate Right"},
    {"kMenuPyoritaVasemmalle", &Kielimoduli::kMenuPyoritaVasemmalle, "Rotate Left"},
    {"kMenuPystypeilikuva", &Kielimoduli::kMenuPystypeilikuva, "Flip Vertical"},
    {"kMenuVaakapeilikuva", &Kielimoduli::kMenuVaakapeilikuva, "Flip Horizontal"},
    {"kMenuKopioi", &Kielimoduli::kMenuKopioi, "Copy"},
    {"kMenuLeikkaa", &Kielimoduli::kMenuLeikkaa, "Cut"},
    {"kMenuMuokkaa", &Kielimoduli::kMenuMuokkaa, "Edit"},
    {"kMenuPeru", &Kielimoduli::kMenuPeru, "Undo"},
    {"kMenuSijoita", &Kielimoduli::kMenuSijoita, "Paste"},
    {"kMenuValitseKaikki", &Kielimoduli::kMenuValitseKaikki, "Select All"},
    {"kMenuTallennaNimella", &Kielimoduli::kMenuTallennaNimella, "Save Selection As..."},
    {"kMenuSulje", &Kielimoduli::kMenuSulje, "Close"},
    {"kMenuUusi", &Kielimoduli::kMenuUusi, "New"},
    {"kMenuLopetaOhjelma", &Kielimoduli::kMenuLopetaOhjelma, "Quit"},
    {"kMenuArkisto", &Kielimoduli::kMenuArkisto, "File"},
    {"kMenuTallenna", &Kielimoduli::kMenuTallenna, "Save"},
    {"kMenuNayta", &Kielimoduli::kMenuNayta, "View"},
    {"kMenuIkkuna", &Kielimoduli::kMenuIkkuna, "Window"},
    {"kMenuPienenna", &Kielimoduli::kMenuPienenna, "Minimize"},
    {"kMenuZoomaa", &Kielimoduli::kMenuZoomaa, "Zoom"},
    {"kMenuTuoKaikkiEteen", &Kielimoduli::kMenuTuoKaikkiEteen, "Bring All to Front"},
    {"kMenuOhje", &Kielimoduli::kMenuOhje, "Help"},
    {"kMenuPoista", &Kielimoduli::kMenuPoista, "Delete"},
    {"kTitleKuva", &Kielimoduli::kTitleKuva, "PIcture"},
    {"kMenuResoluutio", &Kielimoduli::kMenuResoluutio, "Image Resolution"},
    {"kMenuMuu", &Kielimoduli::kMenuMuu, "Other..."},
    {"kButtonCaptionOK", &Kielimoduli::kButtonCaptionOK, "OK"},
    {"kButtonCaptionCancel", &Kielimoduli::kButtonCaptionCancel, "Cancel"},
    {"kMenuKokoNaytto", &Kielimoduli::kMenuKokoNaytto, "Enter Full Screen"},
    {"kMenuKokoNayttoPois", &Kielimoduli::kMenuKokoNayttoPois, "Exit Full Screen"},
    {"kTekstiVedaJaTiputa", &Kielimoduli::kTekstiVedaJaTiputa, "Drag and Drop"},
    {"kMenuPoistaValinta", &Kielimoduli::kMenuPoistaValinta, "Deselect"},
    {"kMenuKatkeSuurennuslasi", &Kielimoduli::kMenuKatkeSuurennuslasi, "Hide Magnifier"},
    {"kMenuNaytaSuurennuslasi", &Kielimoduli::kMenuNaytaSuurennuslasi, "Show Magnifier"},
    {"kMenuPalautaOletukset", &Kielimoduli::kMenuPalautaOletukset, "Reset to default"},
    {"kMenuTietojaOhjelmasta", &Kielimoduli::kMenuTietojaOhjelmasta, "About Pikselora"},
    {"kTekstiNimeton", &Kielimoduli::kTekstiNimeton, "Untitled"},
    {"kRGBvarimalli", &Kielimoduli::kRGBvarimalli, "RGB"},
    {"kMustaValkoVarimalli", &Kielimoduli::kMustaValkoVarimalli, "B&W"},
    {"kMenuPalajastaFinderissa", &Kielimoduli::kMenuPalajastaFinderissa, "Reveal in Finder"},
    {"kKarttaKartta", &Kielimoduli::kKarttaKartta, "Map"},
    {"kKarttaSatelliitti", &Kielimoduli::kKarttaSatelliitti, "Satellite"},
    {"kKarttaHybridi", &Kielimoduli::kKarttaHybridi, "Hybrid"},
    {"kMenuUseMask", &Kielimoduli::kMenuUseMask, "Use mask"},
    {"kVirheTiedostonKirjoitus", &Kielimoduli::kVirheTiedostonKirjoitus, "Failed to write the file."},
    {"kVirheTiffinKirjoitus", &Kielimoduli::kVirheTiffinKirjoitus, "Failed to write tiff file %1"},
    {"kVirheVariprofiili", &Kielimoduli::kVirheVariprofiili, "The source's colour profile is not an ICC profile and cannot be embedded."},
    {"kVirheEiRajausta", &Kielimoduli::kVirheEiRajausta, "There is no crop to write."},
    {"kVirheEiHarmaaksi", &Kielimoduli::kVirheEiHarmaaksi, "The crop could not be made grey."},
    {"kVirheTuntematonMuoto", &Kielimoduli::kVirheTuntematonMuoto, "Unknown file format."},
    {"kVirheEiPikselia", &Kielimoduli::kVirheEiPikselia, "The selection holds no whole picture pixel."},
    {"kVirheLiianSuuri", &Kielimoduli::kVirheLiianSuuri, "The selection is too large to be made."},
    {"kVirheMuotoEiKirjoitettavissa", &Kielimoduli::kVirheMuotoEiKirjoitettavissa,
     "%1 files cannot be written here. Save the crop with \"%2\" instead, as a %3 file."},
    {"kVirheKuvaEiMahdu", &Kielimoduli::kVirheKuvaEiMahdu, "The whole picture does not fit in the memory available now."},
    {"kVirheKuvaEiMahduSelitys", &Kielimoduli::kVirheKuvaEiMahduSelitys,
     "The window shows the picture reduced; this command needs every pixel of it. Close other pictures and try again."},
};

// Words that Finnish writes as English does.
const std::set<QString> kSameInFinnish = {QStringLiteral("kButtonCaptionOK"), QStringLiteral("kRGBvarimalli")};

// gtest prints std::string readably, QString as raw bytes.
std::string s(const QString& text)
{
    return text.toStdString();
}

QString keyOf(const TextCase& c)
{
    return QStringLiteral("Kielimoduli.") + QLatin1String(c.name);
}

class KielimoduliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed English (United States) default locale makes every test start in English. An
        // empty forced language clears any language a previous test forced.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::Localization::setForcedLanguage(QString());
    }
    // Clears the forced language again and leaves the C locale as the default, whatever locale was
    // in place before SetUp.
    void TearDown() override
    {
        platform::Localization::setForcedLanguage(QString());
        QLocale::setDefault(QLocale::c());
    }
};

TEST_F(KielimoduliTest, EnglishDefaultsAreExactAndMatchTheModuleTable)
{
    // The count of 57 pins kTexts itself; the next assertion then requires the module's table to
    // hold exactly as many pairs.
    ASSERT_EQ(std::size(kTexts), 57u);
    const auto& table = Kielimoduli::all();
    ASSERT_EQ(table.size(), std::size(kTexts));
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const TextCase& c = kTexts[i];
        SCOPED_TRACE(c.name);
        const QString english = QString::fromUtf8(c.english);
        // An empty language means automatic choice, which under SetUp's English locale gives
        // English; passing "en" explicitly must give the same text.
        EXPECT_EQ(s(c.accessor(QString())), s(english));
        EXPECT_EQ(s(c.accessor(QStringLiteral("en"))), s(english));
        // Row i of the module table must pair the same name with the same English as kTexts[i], so
        // the order of the two tables must agree.
        EXPECT_EQ(s(table[i].first), std::string(c.name));
        EXPECT_EQ(s(table[i].second), s(english));
        EXPECT_EQ(s(Kielimoduli::byName(QLatin1String(c.name))), s(english));
    }
}

TEST_F(KielimoduliTest, DefaultsKeepTheirOddSpellingsAndThreeFullStops)
{
    EXPECT_EQ(s(Kielimoduli::kTitleKuva()), s(QStringLiteral("PIcture")));
    EXPECT_EQ(s(Kielimoduli::kMenuTietojaOhjelmasta()), s(QStringLiteral("About Pikselora")));
    EXPECT_EQ(s(Kielimoduli::kMenuTallennaNimella()), s(QStringLiteral("Save Selection As...")));
    EXPECT_EQ(s(Kielimoduli::kMenuMuu()), s(QStringLiteral("Other...")));
    // U+2026 is the single-character ellipsis; the default must keep three separate full stops
    // instead.
    EXPECT_FALSE(Kielimoduli::kMenuTallennaNimella().contains(QChar(0x2026)));
    EXPECT_EQ(s(Kielimoduli::kMustaValkoVarimalli()), s(QStringLiteral("B&W")));
}

TEST_F(KielimoduliTest, FinnishTranslatesEveryConstantUnderItsKey)
{
    platform::Localization::setForcedLanguage(QStringLiteral("fi"));
    // The sentinel begins with the control character 0x01, which no translation holds. Getting it
    // back therefore means the key is absent from the Finnish table, rather than present with a
    // text that merely equals the default.
    const QString missing = QStringLiteral("\x01missing");
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        const QString english = QString::fromUtf8(c.english);
        // The Finnish table holds the key itself, not just a text that happens to equal the default.
        const QString stored = platform::Localization::lookup(keyOf(c), missing, QStringLiteral("fi"));
        ASSERT_NE(s(stored), s(missing));
        // Each translation must be non-blank and carry no leading or trailing whitespace.
        ASSERT_FALSE(stored.trimmed().isEmpty());
        EXPECT_EQ(s(stored), s(stored.trimmed()));
        // With Finnish forced, both the accessor and byName must return exactly the stored table
        // text.
        EXPECT_EQ(s(c.accessor(QString())), s(stored));
        EXPECT_EQ(s(Kielimoduli::byName(QLatin1String(c.name))), s(stored));
        // Only the two names in kSameInFinnish may equal their English. Every other must differ,
        // so an entry left as a copy of the English fails here.
        if (kSameInFinnish.count(QLatin1String(c.name)))
            EXPECT_EQ(s(stored), s(english));
        else
            EXPECT_NE(s(stored), s(english));
        // "..." stays three full stops where the English has them.
        EXPECT_EQ(stored.endsWith(QLatin1String("...")), english.endsWith(QLatin1String("...")));
        // The Finnish texts, like the English ones, must use three full stops and never the
        // ellipsis character.
        EXPECT_FALSE(stored.contains(QChar(0x2026)));
    }
}

TEST_F(KielimoduliTest, FinnishTextsAreDecodedAsUtf8)
{
    platform::Localization::setForcedLanguage(QStringLiteral("fi"));
    // The expected texts are built with fromUtf8 from escaped bytes, so a translation decoded in
    // any other encoding would compare unequal.
    EXPECT_EQ(s(Kielimoduli::kMenuArkisto()), s(QStringLiteral("Tiedosto")));
    EXPECT_EQ(s(Kielimoduli::kTekstiNimeton()), s(QString::fromUtf8("Nimet\xC3\xB6n")));
    EXPECT_EQ(s(Kielimoduli::kMenuTallennaNimella()), s(QString::fromUtf8("Tallenna valinta nimell\xC3\xA4...")));
    EXPECT_EQ(s(Kielimoduli::kMenuTyokalut()), s(QString::fromUtf8("Ty\xC3\xB6kalut")));
    EXPECT_EQ(s(Kielimoduli::kTitleKuva()), s(QStringLiteral("Kuva")));
}

TEST_F(KielimoduliTest, LanguageIsChosenByArgumentThenForcedLanguageThenLocale)
{
    // An explicit language wins over the user's own.
    EXPECT_EQ(s(Kielimoduli::kMenuAvaa(QStringLiteral("fi"))), s(QStringLiteral("Avaa")));
    // With Finnish forced, an explicit "en" argument still gives English, while a call without an
    // argument follows the forced language.
    platform::Localization::setForcedLanguage(QStringLiteral("fi"));
    EXPECT_EQ(s(Kielimoduli::kMenuAvaa(QStringLiteral("en"))), s(QStringLiteral("Open")));
    EXPECT_EQ(s(Kielimoduli::kMenuAvaa()), s(QStringLiteral("Avaa")));

    // Without a forced language the locale decides.
    platform::Localization::setForcedLanguage(QString());
    // Once the forced language is cleared, the default QLocale decides: Finnish (Finland) gives
    // Finnish and English (United Kingdom) gives English.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(s(Kielimoduli::kMenuSulje()), s(QStringLiteral("Sulje")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(s(Kielimoduli::kMenuSulje()), s(QStringLiteral("Close")));
}

TEST_F(KielimoduliTest, LanguageWithoutTableGivesEnglish)
{
    // "C" is tried alongside two languages that have no table. Each must fall back to English both
    // when forced and when passed as the accessor's argument.
    for (const QString& language : {QStringLiteral("sv"), QStringLiteral("de"), QStringLiteral("C")}) {
        SCOPED_TRACE(language.toStdString());
        platform::Localization::setForcedLanguage(language);
        for (const TextCase& c : kTexts) {
            EXPECT_EQ(s(c.accessor(QString())), s(QString::fromUtf8(c.english))) << c.name;
            EXPECT_EQ(s(c.accessor(language)), s(QString::fromUtf8(c.english))) << c.name;
        }
    }
    platform::Localization::setForcedLanguage(QString());
    // A locale with no table (Swedish) also falls back to the English default.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(s(Kielimoduli::kTitleKuva()), s(QStringLiteral("PIcture")));
}

// The Qt Linguist file that translators edit: one message per constant, identified by its key, with
// the English default as its source text (what the translator sees) and a finished translation.
TEST_F(KielimoduliTest, TheFinnishLinguistFileHoldsEveryConstantWithItsEnglishSource)
{
    // PIKSELORA_TRANSLATIONS is a macro expanding to a string literal that is joined with the file
    // name at compile time, so the path is fixed when the test is built.
    QFile file(QStringLiteral(PIKSELORA_TRANSLATIONS "/pikselora_fi.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // finished defaults to true and is overwritten from the translation element's type attribute:
    // any type at all marks the message as not finished.
    struct Message { QString id, source, translation; bool finished = true; };
    std::vector<Message> messages;
    QString language;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // The language attribute of the root TS element is recorded for the check after parsing.
        if (xml.name() == QLatin1String("TS")) language = xml.attributes().value(QStringLiteral("language")).toString();
        if (xml.name() == QLatin1String("message")) {
            // Each message element opens a new record keyed by its id attribute. The source and
            // translation elements that follow fill the latest record, and the empty check ignores
            // any such element met before the first message.
            messages.push_back(Message{xml.attributes().value(QStringLiteral("id")).toString(), {}, {}});
        } else if (xml.name() == QLatin1String("source") && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.empty()) {
            messages.back().finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            messages.back().translation = xml.readElementText();
        }
    }
    // Checked after the loop because atEnd also turns true when parsing stops on an error.
    ASSERT_FALSE(xml.hasError()) << s(xml.errorString());
    EXPECT_EQ(s(language), "fi_FI");
    // The constants first, in their order; after them only the platform's own texts (the toolbar's
    // customisation), each translated.
    ASSERT_GE(messages.size(), std::size(kTexts));
    // Every message after the constants must belong to CustomizableToolbar, be finished, and be
    // exactly what the Finnish lookup returns, with its source text as the fallback.
    for (size_t i = std::size(kTexts); i < messages.size(); ++i) {
        SCOPED_TRACE(s(messages[i].id));
        EXPECT_TRUE(messages[i].id.startsWith(QLatin1String("CustomizableToolbar.")));
        EXPECT_FALSE(messages[i].source.isEmpty());
        EXPECT_FALSE(messages[i].translation.isEmpty());
        EXPECT_TRUE(messages[i].finished);
        EXPECT_EQ(platform::Localization::lookup(messages[i].id, messages[i].source, QStringLiteral("fi")),
                  messages[i].translation);
    }
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const TextCase& c = kTexts[i];
        SCOPED_TRACE(c.name);
        // Message i must carry the key of kTexts[i], so the .ts file keeps the module's order.
        EXPECT_EQ(s(messages[i].id), s(keyOf(c)));
        EXPECT_EQ(s(messages[i].source), std::string(c.english));
        EXPECT_TRUE(messages[i].finished);
        // What the application shows is what the file says.
        EXPECT_EQ(s(c.accessor(QStringLiteral("fi"))), s(messages[i].translation));
    }
}

TEST_F(KielimoduliTest, TheCompiledTranslationIsBuiltIntoTheResources)
{
    // The resources are registered first so that the ":/translations" path exists for the load.
    platform::Resources::ensureRegistered();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/translations/pikselora_fi.qm")));
    EXPECT_FALSE(translator.isEmpty());
    // Translating with a null context and the key as source text yields the Finnish word, so the
    // compiled file is keyed by id without a context.
    EXPECT_EQ(s(translator.translate(nullptr, "Kielimoduli.kMenuAvaa")), "Avaa");
}

// The user's language comes from the environment as a desktop session sets it: LANGUAGE lists the
// languages in order of preference, LANG is the locale. Each case runs this test program again.
TEST_F(KielimoduliTest, TheUsersLanguagesChooseTheTranslationInTheirOrder)
{
    // LANGUAGE value (an empty text leaves the variable unset), LANG value, and the expected Tools
    // title as UTF-8.
    struct Case { const char* language; const char* lang; const char* expected; };
    const Case cases[] = {
        {"", "fi_FI.UTF-8", "Ty\xC3\xB6kalut"},
        {"", "C.UTF-8", "Tools"},
        {"fi", "C.UTF-8", "Ty\xC3\xB6kalut"},
        {"sv:fi", "C.UTF-8", "Ty\xC3\xB6kalut"},   // no Swedish: the next language
        {"en:fi", "fi_FI.UTF-8", "Tools"},          // English first: built in
        {"de", "de_DE.UTF-8", "Tools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.lang);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES are removed because either would take precedence over LANG for
        // message texts in the child.
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.remove(QStringLiteral("LANGUAGE"));
        if (*c.language) env.insert(QStringLiteral("LANGUAGE"), QLatin1String(c.language));
        env.insert(QStringLiteral("LANG"), QLatin1String(c.lang));
        // The child test skips unless this variable is set, so an ordinary run of the suite prints
        // nothing.
        env.insert(QStringLiteral("PIKSELORA_PRINT_USERS_TEXT"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        // The child is this same test binary, filtered down to the one child test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KielimoduliInTheUsersLanguage.*")});
        // The child gets up to 60 seconds. A timeout or a non-zero exit fails the case, and the
        // exit check shows the child's standard error.
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        // Only the bracketed line is searched for in the child's output, so the rest of gtest's
        // output around it does not matter.
        EXPECT_TRUE(out.contains(QStringLiteral("users-text=[%1]").arg(QString::fromUtf8(c.expected))))
            << out.toStdString();
    }
}

// The child side of the test above: prints the Tools menu title in the user's own language.
TEST(KielimoduliInTheUsersLanguage, PrintsTheToolsTitle)
{
    if (!qEnvironmentVariableIsSet("PIKSELORA_PRINT_USERS_TEXT")) GTEST_SKIP() << "run by the test above";
    // The title is printed as UTF-8 between brackets, so the parent can compare the exact text,
    // empty included.
    std::printf("users-text=[%s]\n", Kielimoduli::kMenuTyokalut().toUtf8().constData());
}

TEST_F(KielimoduliTest, UnknownNameGivesEmptyText)
{
    // An unknown name gives an empty text, and the lookup is case-sensitive: "kmenuavaa" differs
    // from kMenuAvaa only in case and still gives nothing.
    EXPECT_TRUE(Kielimoduli::byName(QStringLiteral("kEiOle")).isEmpty());
    EXPECT_TRUE(Kielimoduli::byName(QStringLiteral("kmenuavaa")).isEmpty());
}

} // namespace
