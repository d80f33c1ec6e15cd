// The desktop entry by which a file manager offers Pikselora for a file ("Open With"): it offers
// exactly the types of the sample files that the program opens, one sample of each type made by
// other programs, and every type of the Open dialog is among them.
#include "document/ImageDocument.h"
#include "services/FileTypes1.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The MimeType list of the desktop entry, in its order.
QStringList offeredTypes()
{
    QFile entry(QStringLiteral(PIKSELORA_DESKTOP_ENTRY));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// A sample of every type the entry offers: the camera and program files of tests/data, and the
// small pictures GraphicsMagick made in the types they do not show.
QStringList samples()
{
    QStringList files = {
        testenv::fixture(QStringLiteral("jpeg_canon_eos_d60_300dpi.jpg")),
        testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")),
        testenv::fixture(QStringLiteral("png_rgba_icc_exif_144dpi.png")),
        testenv::fixture(QStringLiteral("gif_logo_transparent.gif")),
        testenv::fixture(QStringLiteral("psd_rgb8_96dpi.psd")),
    };
    const QDir made(testenv::fixture(QStringLiteral("desktop_types")));
    for (const QString& name : made.entryList(QDir::Files, QDir::Name)) files << made.filePath(name);
    return files;
}

std::string s(const QString& text) { return text.toStdString(); }

TEST(DesktopEntry, OffersExactlyTheTypesOfTheSamplesTheProgramOpens)
{
    const QMimeDatabase types;
    const QStringList offered = offeredTypes();
    ASSERT_FALSE(offered.isEmpty()) << "no MimeType list in " << PIKSELORA_DESKTOP_ENTRY;
    // Each type once, by the name the desktop's type database gives it (not an alias).
    for (const QString& name : offered) {
        EXPECT_EQ(offered.count(name), 1) << s(name);
        const QMimeType type = types.mimeTypeForName(name);
        EXPECT_TRUE(type.isValid()) << s(name);
        EXPECT_EQ(s(type.name()), s(name)) << "an alias";
    }

    const QStringList files = samples();
    ASSERT_EQ(files.size(), 12);
    QSet<QString> sampleTypes;
    for (const QString& file : files) {
        SCOPED_TRACE(s(QFileInfo(file).fileName()));
        // The type a file manager sees, from the name and the content.
        const QString type = types.mimeTypeForFile(file).name();
        sampleTypes.insert(type);
        EXPECT_TRUE(offered.contains(type)) << "not offered: " << s(type);
        // The program opens it as it opens a file the file manager hands it.
        ImageDocument document;
        EXPECT_TRUE(document.import(file));
        EXPECT_TRUE(document.hasPicture());
    }
    for (const QString& name : offered) EXPECT_TRUE(sampleTypes.contains(name)) << "no sample of " << s(name);
}

TEST(DesktopEntry, OffersEveryTypeOfTheOpenDialog)
{
    const QMimeDatabase types;
    const QStringList offered = offeredTypes();
    const QStringList extensions = FileTypes1::Kuvatiedosto().extensions;
    ASSERT_FALSE(extensions.isEmpty());
    for (const QString& extension : extensions) {
        const QString type = types.mimeTypeForFile(QStringLiteral("picture.") + extension, QMimeDatabase::MatchExtension).name();
        EXPECT_TRUE(offered.contains(type)) << s(extension) << " is " << s(type);
    }
}

} // namespace
