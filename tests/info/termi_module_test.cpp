#include "info/TermiModule.h"

#include "platform/base/JobStop.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/WorkerPool.h"
#include "support/PoolBlocker.h"

#include <QLocale>
#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <thread>

namespace {

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

class TermiModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NumberFormat::setLocaleOverride(QLocale::c());
        TermiModule::resetTableForTests();
    }
    void TearDown() override
    {
        TermiModule::resetTableForTests();
        platform::NumberFormat::clearLocaleOverride();
    }
    static void useFinnish() { platform::NumberFormat::setLocaleOverride(QLocale(QLocale::Finnish, QLocale::Finland)); }
};

struct FractionCase {
    const char* value;
    const char* fraction;
};

void expectFractions(std::initializer_list<FractionCase> cases)
{
    for (const FractionCase& c : cases) {
        EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QString::fromUtf8(c.value)), QString::fromUtf8(c.fraction)) << c.value;
    }
}

} // namespace

TEST(TermiModuleZplit, KeepsEveryElementInOrder)
{
    struct Case {
        const char* text;
        const char* separator;
        QStringList parts;
    };
    const Case cases[] = {
        {"150 170 200 240", " ", list({"150", "170", "200", "240"})},
        {"a||b", "|", list({"a", "", "b"})},
        {"|a", "|", list({"", "a"})},
        {"a|", "|", list({"a", ""})},
        {"|", "|", list({"", ""})},
        {"abc", "|", list({"abc"})},
        {"a  |  b", "  |  ", list({"a", "b"})},
        {"a | b", "  |  ", list({"a | b"})},
        {"aaa", "aa", list({"", "a"})},          // occurrences do not overlap
        {"aXbxc", "x", list({"aXb", "c"})},      // case-sensitive
        {".5", ".", list({"", "5"})},
        {"1.2.3", ".", list({"1", "2", "3"})},
        {"10110", "", list({"1", "0", "1", "1", "0"})},
        {"a\xF0\x9F\x93\xB7" "b", "", list({"a", "\xF0\x9F\x93\xB7", "b"})}, // a surrogate pair stays whole
        {"", "|", list({""})},
        {"", "", list({""})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TermiModule::Zplit(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.parts)
            << '"' << c.text << "\" at \"" << c.separator << '"';
    }
}

TEST_F(TermiModuleTest, TableHoldsTheDecimalsOfEveryReciprocalFromTwoOn)
{
    TermiModule::AlustaDesimaaliluvut();
    TermiModule::AlustaDesimaaliluvut(); // a second build replaces the table instead of growing it
    const QStringList& entries = TermiModule::Desimaaliosa;
    ASSERT_EQ(entries.size(), 99998);
    ASSERT_EQ(TermiModule::ViivanAlle.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(TermiModule::ViivanAlle.at(i), QString::number(i + 2)) << i;
        ASSERT_FALSE(entries.at(i).isEmpty()) << i;
        ASSERT_LE(entries.at(i).size(), 19) << i;
        ASSERT_FALSE(entries.at(i).endsWith(QLatin1Char('0'))) << i;
    }
    // The exact value of the double, rounded at the 19th decimal.
    EXPECT_EQ(entries.at(2 - 2), QStringLiteral("5"));
    EXPECT_EQ(entries.at(3 - 2), QStringLiteral("3333333333333333148"));
    EXPECT_EQ(entries.at(8 - 2), QStringLiteral("125"));
    EXPECT_EQ(entries.at(16 - 2), QStringLiteral("0625"));
    EXPECT_EQ(entries.at(60 - 2), QStringLiteral("0166666666666666664"));
    EXPECT_EQ(entries.at(250 - 2), QStringLiteral("0040000000000000001"));
    EXPECT_EQ(entries.last(), QStringLiteral("000010000100001"));
    EXPECT_EQ(TermiModule::DesimaaliosatSamassa, entries.join(QLatin1Char('\n')));
}

TEST_F(TermiModuleTest, ABackgroundBuildGivesItsReadersTheWholeTable)
{
    TermiModule::AlustaDesimaaliluvut();
    const QStringList built = TermiModule::Desimaaliosa;
    const QString joined = TermiModule::DesimaaliosatSamassa;
    TermiModule::resetTableForTests();

    // The readers take the worker's table once it has ended, or build it themselves before: their
    // first answers come from the complete table.
    TermiModule::AlustaDesimaaliluvutTaustalla();
    EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QStringLiteral(".016666666666667")), QStringLiteral("0|1|60"));
    TermiModule::AlustaDesimaaliluvutTaustalla();
    EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("125")), QStringLiteral("125"));
    TermiModule::AlustaDesimaaliluvutTaustalla();
    TermiModule::OdotaDesimaaliluvut();
    EXPECT_EQ(TermiModule::Desimaaliosa, built);
    EXPECT_EQ(TermiModule::DesimaaliosatSamassa, joined);
    // A synchronous build after a background one replaces the table, as a second build does.
    TermiModule::AlustaDesimaaliluvutTaustalla();
    TermiModule::AlustaDesimaaliluvut();
    EXPECT_EQ(TermiModule::Desimaaliosa, built);
    EXPECT_EQ(TermiModule::ViivanAlle.size(), built.size());
}

// The background build is a job of the worker pool's workers. With all of them busy the first
// reader builds the table itself; a build the pool dropped unrun (as at shutdown) is made by the
// first reader too. Either way the readers get the whole table.
TEST_F(TermiModuleTest, AReaderBuildsTheTableWhenNoBackgroundWorkerDid)
{
    using platform::WorkerPool;
    TermiModule::AlustaDesimaaliluvut();
    const QStringList built = TermiModule::Desimaaliosa;
    TermiModule::resetTableForTests();

    testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
    TermiModule::AlustaDesimaaliluvutTaustalla();
    EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QStringLiteral(".016666666666667")), QStringLiteral("0|1|60"));
    EXPECT_EQ(TermiModule::Desimaaliosa, built);

    TermiModule::resetTableForTests();
    TermiModule::AlustaDesimaaliluvutTaustalla();
    WorkerPool::pool(WorkerPool::Priority::Normal)->clear();
    EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("125")), QStringLiteral("125"));
    EXPECT_EQ(TermiModule::Desimaaliosa, built);
}

// Readers that come at any moment of the background build (before it begins, while it runs, after
// it ends) never wait for its worker, which yields to every other thread: they take its table only
// once it is whole, else build their own; the table they read is whole every time, and a build that
// ends after them changes nothing.
TEST_F(TermiModuleTest, AReaderAtAnyMomentOfTheBackgroundBuildReadsTheWholeTable)
{
    TermiModule::AlustaDesimaaliluvut();
    const QStringList built = TermiModule::Desimaaliosa;
    const QString joined = TermiModule::DesimaaliosatSamassa;
    for (int moment = 0; moment < 24; ++moment) {
        SCOPED_TRACE(moment);
        TermiModule::resetTableForTests();
        TermiModule::AlustaDesimaaliluvutTaustalla();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(moment * 600);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QStringLiteral(".016666666666667")), QStringLiteral("0|1|60"));
        platform::WorkerPool::waitForIdle();
        EXPECT_EQ(TermiModule::Desimaaliosa, built);
        EXPECT_EQ(TermiModule::DesimaaliosatSamassa, joined);
        EXPECT_EQ(TermiModule::ViivanAlle.size(), built.size());
    }
}

// The background build stops at its next entries when running jobs are asked to stop (a quit
// does not wait for it); whatever it left, the first reader gets the whole table.
TEST_F(TermiModuleTest, ABuildStoppedForAQuitIsMadeWholeByTheFirstReader)
{
    TermiModule::AlustaDesimaaliluvut();
    const QStringList built = TermiModule::Desimaaliosa;
    const QString joined = TermiModule::DesimaaliosatSamassa;
    TermiModule::resetTableForTests();

    platform::JobStop::setRequested(true);
    TermiModule::AlustaDesimaaliluvutTaustalla();
    platform::WorkerPool::waitForIdle();
    platform::JobStop::setRequested(false);
    EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QStringLiteral(".016666666666667")), QStringLiteral("0|1|60"));
    EXPECT_EQ(TermiModule::Desimaaliosa, built);
    EXPECT_EQ(TermiModule::DesimaaliosatSamassa, joined);

    // And so does a reader that ran the stopped build itself, no worker having begun it.
    TermiModule::resetTableForTests();
    {
        testenv::PoolBlocker blocker(platform::WorkerPool::Priority::Normal);
        platform::JobStop::setRequested(true);
        TermiModule::AlustaDesimaaliluvutTaustalla();
        EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("125")), QStringLiteral("125"));
        platform::JobStop::setRequested(false);
    }
    EXPECT_EQ(TermiModule::Desimaaliosa, built);
}

TEST_F(TermiModuleTest, TableEqualsTheMaskedTextOfEachReciprocalInBothLocales)
{
    for (const bool finnish : {false, true}) {
        if (finnish) useFinnish();
        const QString mask = QStringLiteral("#.###################");
        const QString separator = platform::NumberFormat::format(1.2, QStringLiteral("#.#")).mid(1, 1);
        QStringList decimals;
        QStringList denominators;
        for (int n = 1; n <= 99999; ++n) {
            const QStringList parts = TermiModule::Zplit(platform::NumberFormat::format(1.0 / n, mask), separator);
            if (parts.size() != 2) continue;
            decimals << parts.at(1);
            denominators << QString::number(n);
        }
        TermiModule::AlustaDesimaaliluvut();
        EXPECT_EQ(TermiModule::Desimaaliosa, decimals) << "Finnish: " << finnish;
        EXPECT_EQ(TermiModule::ViivanAlle, denominators) << "Finnish: " << finnish;
    }
}

TEST_F(TermiModuleTest, PalautaKokoLukuGivesTheTextFromTheFirstOccurrenceToTheLineEnd)
{
    TermiModule::DesimaaliosatSamassa = QStringLiteral("5\n3333333333333333148\n25\n0625");
    const struct {
        const char* digits;
        const char* entry;
    } cases[] = {
        {"5", "5"},
        {"25", "25"},
        {"33", "3333333333333333148"},
        {"48", "48"},   // inside an entry: its tail
        {"0625", ""},   // in the last entry: no line end follows
        {"62", ""},
        {"7", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TermiModule::PalautaKokoLuku(QString::fromLatin1(c.digits)), QString::fromLatin1(c.entry)) << c.digits;
    }

    TermiModule::AlustaDesimaaliluvut();
    EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("125")), QStringLiteral("125"));
    EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("2")), QStringLiteral("25")); // the entry of 4
    EXPECT_EQ(TermiModule::PalautaKokoLuku(QStringLiteral("48")), QStringLiteral("48"));
}

TEST_F(TermiModuleTest, ConvertsDecimalsToFractionsThroughTheTable)
{
    TermiModule::AlustaDesimaaliluvut();
    expectFractions({
        // recurring reciprocals, recognised by their first 11 decimals
        {".333333333333333", "0|1|3"},
        {".016666666666667", "0|1|60"},
        {".066666666666667", "0|1|15"},
        {".142857142857143", "0|1|7"},
        {".000010000100001", "0|1|99999"},
        {".01666666666", "0|1|60"},
        {".33333333333999", "0|1|3"},
        {"2.066666666666667", "2|1|15"},
        // terminating reciprocals: entries that equal the decimals
        {".5", "0|1|2"},
        {".125", "0|1|8"},
        {".0625", "0|1|16"},
        {".00390625", "0|1|256"},
        {".0009765625", "0|1|1024"},
        {".00048828125", "0|1|2048"},
        {".000030517578125", "0|1|32768"},
        // no entry equals the decimals: the reduced decimal fraction
        {".2", "0|1|5"},
        {".3", "0|3|10"},
        {".025", "0|1|40"},
        {".004", "0|1|250"},
        {".0025", "0|1|400"},
        {".05", "0|1|20"},
        {".4", "0|2|5"},
        {".75", "0|3|4"},
        {".12345", "0|31|250"},   // 12345 is trimmed to 12400
        {".999", "0|999|1000"},   // three digits are not trimmed
        {".9995", "0|1|1"},       // 999 rounds up to 1000: 10000/10000
        {".123456789012345678", "0|31|250"},
        {".999999999999999999", "0|1|1"},
        // whole parts and signs
        {"1.5", "1|1|2"},
        {"-1.5", "-1|1|2"},
        {"12.25", "12|1|4"},
        {"-.5", "0|-1|2"},
        {"3.", "3|0|1"},
        // not one number with one separator, or beyond 64 bits
        {"2", ""},
        {"1.2.3", ""},
        {"1,5", ""},
        {"", ""},
        {".1234567890123456789", ""},
    });
}

TEST_F(TermiModuleTest, BeforeTheTableIsBuiltOnlyTheDecimalFractionRemains)
{
    expectFractions({
        {".125", "0|1|8"},
        {".333333333333333", "0|167|500"},
        {".016666666666667", "0|83|5000"},
        {".00390625", "0|39|10000"},
        {"1.5", "1|1|2"},
    });
    EXPECT_TRUE(TermiModule::PalautaKokoLuku(QStringLiteral("5")).isEmpty());
}

TEST_F(TermiModuleTest, DecimalCommaOfTheUserAndThePointBothConvert)
{
    useFinnish();
    TermiModule::AlustaDesimaaliluvut();
    expectFractions({
        {",2", "0|1|5"},
        {"0,2", "0|1|5"},
        {"1,5", "1|1|2"},
        {"-1,5", "-1|1|2"},
        {",016666666666667", "0|1|60"},
        {",0625", "0|1|16"},
        {"0.2", "0|1|5"},
        {".333333333333333", "0|1|3"},
        {"1,2,3", ""},
        {"2", ""},
    });
}
