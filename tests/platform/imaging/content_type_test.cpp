#include "platform/imaging/ContentType.h"
#include "platform/shell/DefaultApplication.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::ContentType;
using platform::DefaultApplication;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray encoded(const char* format)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

QByteArray fixtureBytes(const char* name)
{
    QFile file(testenv::fixture(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ContentTypeTest, NamesTheTypeOfAFileLikeTheFileIndex)
{
    struct Case {
        const char* fileName;
        QByteArray content;
        const char* expected;
    };
    const QByteArray pdf("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    const Case cases[] = {
        {"photo.jpg", encoded("JPEG"), "public.jpeg"},
        {"photo.jpeg", encoded("JPEG"), "public.jpeg"},
        {"scan.png", encoded("PNG"), "public.png"},
        {"scan.tif", encoded("TIFF"), "public.tiff"},
        {"scan.TIFF", encoded("TIFF"), "public.tiff"},
        {"anim.gif", fixtureBytes("gif_logo_transparent.gif"), "com.compuserve.gif"},
        {"report.pdf", pdf, "com.adobe.pdf"},
        {"figure.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", "com.adobe.encapsulated-postscript"},
        {"layers.psd", fixtureBytes("psd_rgb8_96dpi.psd"), "com.adobe.photoshop-image"},
        // An Illustrator file is a PDF inside; its name decides, as in the file index.
        {"logo.ai", pdf, "com.adobe.illustrator.ai-image"},
        // Without a known extension the content decides.
        {"download", encoded("JPEG"), "public.jpeg"},
        {"picture.unknownext", encoded("PNG"), "public.png"},
        {"data.bin7", QByteArray("\x01\x02\x03\x04\xFE\xFD\x00\x10", 8), ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        ASSERT_FALSE(c.content.isEmpty());
        ASSERT_TRUE(writeFile(path, c.content));
        EXPECT_EQ(ContentType::uniformTypeOf(path), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(ContentType::uniformTypeOf(dir.filePath(QStringLiteral("missing.jpg"))), QString());
    EXPECT_EQ(ContentType::uniformTypeOf(dir.path()), QString());
    // Aliases of a MIME type lead to the same identifier.
    EXPECT_EQ(ContentType::uniformTypeForMimeType(QStringLiteral("image/x-photoshop")),
              QStringLiteral("com.adobe.photoshop-image"));
}

class DefaultApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { testenv::recorded().clear(); }

    QString make(const char* name, const QByteArray& content, bool executable = false)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeFile(path, content));
        if (executable) QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

// Only documents go to the desktop: nothing that its default application would run.
TEST_F(DefaultApplicationTest, RefusesWhatWouldRun)
{
    const QString launcher("[Desktop Entry]\nType=Application\nName=Viewer\nExec=sh -c 'echo hi'\n");
    const QStringList refused = {
        make("tool.png", encoded("PNG"), true),                    // executable, whatever its name
        make("install.sh", "#!/bin/sh\necho installing\n"),         // a script, even without the x bit
        make("notes.txt", "#!/bin/sh\necho hidden script\n"),       // a script by its content
        make("viewer.desktop", launcher.toUtf8()),                  // a desktop launcher
        make("photo.desktop", launcher.toUtf8()),
        make("helper.py", "print('hi')\n"),
        make("setup.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8)),
        make("library.so", QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8)),
        dir.path(),                                                  // a folder
        dir.filePath(QStringLiteral("missing.png")),                 // nothing there
        QString(),
    };
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(DefaultApplication::isSafeToHandOver(path));
        EXPECT_FALSE(DefaultApplication::open(path));
    }
    EXPECT_TRUE(testenv::recorded().handedOver.isEmpty());
}

TEST_F(DefaultApplicationTest, HandsDocumentsOver)
{
    const QString picture = make("holiday.psd", fixtureBytes("psd_rgb8_96dpi.psd"));
    const QString pdf = make("scan.pdf", "%PDF-1.4\n%%EOF\n");
    const QString text = make("readme.txt", "just text\n");
    EXPECT_TRUE(DefaultApplication::open(picture));
    EXPECT_TRUE(DefaultApplication::open(pdf));
    EXPECT_TRUE(DefaultApplication::open(text));
    EXPECT_EQ(testenv::recorded().handedOver, (QStringList{picture, pdf, text}));
}

// A file whose type the desktop would open with this very application stays where it is; the
// desktop is asked about the file's own type, and its answer may end in a line end.
TEST_F(DefaultApplicationTest, NeverHandsAFileBackToThisApplication)
{
    const QString picture = make("holiday.psd", fixtureBytes("psd_rgb8_96dpi.psd"));
    const QString pdf = make("scan.pdf", "%PDF-1.4\n%%EOF\n");
    QStringList asked;
    DefaultApplication::setDefaultApplicationQuery([&asked](const QString& type) {
        asked << type;
        return type == QLatin1String("application/pdf") ? QStringLiteral("org.gnome.Evince.desktop")
                                                        : QStringLiteral("pikselora.desktop\n");
    });
    EXPECT_EQ(DefaultApplication::ownDesktopFile(), QStringLiteral("pikselora.desktop"));
    EXPECT_FALSE(DefaultApplication::open(picture));
    EXPECT_TRUE(DefaultApplication::open(pdf));
    DefaultApplication::setDefaultApplicationQuery([](const QString&) { return QString(); });
    EXPECT_EQ(asked, (QStringList{QStringLiteral("image/vnd.adobe.photoshop"), QStringLiteral("application/pdf")}));
    EXPECT_EQ(testenv::recorded().handedOver, QStringList{pdf});
}

// The desktop's helper (`xdg-mime query default`, here a script of the test's own in front of PATH)
// is asked without blocking: open() returns before it answers and the answer comes through the
// event loop. A helper that hangs is stopped at the time limit and logged; the windows never wait.
TEST_F(DefaultApplicationTest, AsksTheDesktopWithoutBlockingAndWithinATimeLimit)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString helper = bin.filePath(QStringLiteral("xdg-mime"));
    const auto writeHelper = [&helper](const QByteArray& body) {
        QFile::remove(helper);
        ASSERT_TRUE(writeFile(helper, "#!/bin/sh\n" + body));
        ASSERT_TRUE(QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    DefaultApplication::setDefaultApplicationQuery(nullptr);
    struct Restore {
        QByteArray path;
        ~Restore()
        {
            qputenv("PATH", path);
            DefaultApplication::setDefaultApplicationQuery([](const QString&) { return QString(); });
        }
    } restore{path};
    const QString pdf = make("scan.pdf", "%PDF-1.4\n%%EOF\n");
    const int bound = 15000 * testenv::timeScale();

    // Another application opens PDFs: the file goes to it once the helper has answered.
    writeHelper("sleep 0.3\necho org.gnome.Evince.desktop\n");
    EXPECT_TRUE(DefaultApplication::open(pdf));
    EXPECT_TRUE(testenv::recorded().handedOver.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !testenv::recorded().handedOver.isEmpty(); }, bound));
    EXPECT_EQ(testenv::recorded().handedOver, QStringList{pdf});

    // A helper that never answers: open() still returns at once; at the time limit it is stopped,
    // one log line names it, and the file is handed over as when no application is named.
    testenv::recorded().clear();
    writeHelper("exec sleep 600\n");
    EXPECT_TRUE(DefaultApplication::open(pdf));
    EXPECT_TRUE(testenv::recorded().handedOver.isEmpty());
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !testenv::recorded().logLines.isEmpty(); }, bound));
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    EXPECT_TRUE(testenv::recorded().logLines.first().contains(QStringLiteral("xdg-mime"))) << testenv::recorded().logLines.first().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return !testenv::recorded().handedOver.isEmpty(); }, bound));
    EXPECT_EQ(testenv::recorded().handedOver, QStringList{pdf});
}

// A link is judged by, and hands over, the file it leads to.
TEST_F(DefaultApplicationTest, FollowsLinksToTheirTarget)
{
    const QString picture = make("real.png", encoded("PNG"));
    const QString script = make("real.sh", "#!/bin/sh\n", true);
    const QString toPicture = dir.filePath(QStringLiteral("link.png"));
    const QString toScript = dir.filePath(QStringLiteral("innocent.png"));
    ASSERT_TRUE(QFile::link(picture, toPicture));
    ASSERT_TRUE(QFile::link(script, toScript));
    EXPECT_TRUE(DefaultApplication::open(toPicture));
    EXPECT_FALSE(DefaultApplication::open(toScript));
    EXPECT_EQ(testenv::recorded().handedOver, QStringList{QFileInfo(picture).canonicalFilePath()});
}
