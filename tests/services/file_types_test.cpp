// The two file types by which dialogs and drops filter files.
#include "services/FileTypes1.h"

#include <gtest/gtest.h>

TEST(FileTypes, ImageTypeOffersPhotoshopTiffAndJpegByExtensionOnly)
{
    // Called before the first accessor in this test. The TIFF test below makes no such call of its
    // own.
    FileTypes1::_Initialize();
    const platform::FileType& image = FileTypes1::Kuvatiedosto();
    // Taking the address twice checks that the accessor hands back the same object on each call,
    // not a fresh one.
    EXPECT_EQ(&image, &FileTypes1::Kuvatiedosto());
    EXPECT_EQ(image.name, QStringLiteral("Kuvatiedosto"));
    EXPECT_EQ(image.extensionsText, QStringLiteral(".psd, .tif, .tiff, .jpg"));
    EXPECT_EQ(image.extensions, (QStringList{"psd", "tif", "tiff", "jpg"}));
    struct Case { const char* name; bool passes; };
    // The cases trace how matching works. Case is ignored, so "CAMERA.JPG" passes. Only the last
    // extension counts, so "a.tif.txt" fails. "jpeg" is not in the list, and a bare "jpg" with no
    // dot and no stem fails.
    const Case cases[] = {{"a.tif", true}, {"a.tiff", true}, {"a.jpg", true}, {"a.psd", true}, {"CAMERA.JPG", true},
                          {"a.png", false}, {"a.gif", false}, {"a.jpeg", false}, {"jpg", false}, {"a.tif.txt", false}};
    for (const Case& c : cases) EXPECT_EQ(image.matches(QString::fromLatin1(c.name)), c.passes) << c.name;
}

TEST(FileTypes, TiffTypeHasItsCodesAndTwoExtensions)
{
    const platform::FileType& tiff = FileTypes1::ImageXTiff();
    EXPECT_EQ(tiff.name, QStringLiteral("image/x-tiff"));
    // This type separates its extensions with semicolons, while the image type uses a comma and a
    // space; each text is pinned exactly.
    EXPECT_EQ(tiff.extensionsText, QStringLiteral(".tif;.tiff"));
    EXPECT_EQ(tiff.extensions, (QStringList{"tif", "tiff"}));
    EXPECT_EQ(tiff.macType, QStringLiteral("TIFF"));
    EXPECT_EQ(tiff.macCreator, QStringLiteral("ogle"));
    // The TIFF type carries Mac type and creator codes but no MIME type, and is marked as
    // imported.
    EXPECT_TRUE(tiff.mimeType.isEmpty());
    EXPECT_TRUE(tiff.imported);
    EXPECT_TRUE(tiff.matches(QStringLiteral("scan.tiff")));
    EXPECT_FALSE(tiff.matches(QStringLiteral("scan.jpg")));
}
