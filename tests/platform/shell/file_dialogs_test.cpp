// The save dialog's name rule: the file returned ends in an extension of the format written.
#include "platform/shell/FileDialogs.h"

#include <gtest/gtest.h>

namespace {

using platform::FileDialogs;

TEST(FileDialogsSuffixTest, TheNameEndsInAnExtensionOfTheFormat)
{
    const QStringList jpeg{QStringLiteral("jpg"), QStringLiteral("jpeg")};
    const QStringList tiff{QStringLiteral("tif"), QStringLiteral("tiff")};
    struct Case {
        const char* typed;
        QStringList suffixes;
        const char* result;
    };
    const Case cases[] = {
        {"/p/x.png", jpeg, "/p/x.jpg"},          // another format's extension is replaced
        {"/p/x.PNG", tiff, "/p/x.tif"},
        {"/p/Untitled", tiff, "/p/Untitled.tif"}, // none: the format's is added
        {"/p/x.jpg", jpeg, "/p/x.jpg"},          // the format's own is kept
        {"/p/x.JPEG", jpeg, "/p/x.JPEG"},
        {"/p/x.tiff", tiff, "/p/x.tiff"},
        {"/p/holiday.v2", jpeg, "/p/holiday.v2.jpg"}, // not a picture format: part of the name
        {"/p/x.", jpeg, "/p/x.jpg"},
        {"/p.d/x", jpeg, "/p.d/x.jpg"},           // a point in the folder is not an extension
        {"/p/.hidden", jpeg, "/p/.hidden.jpg"},
        {"/p/x.png", {}, "/p/x.png"},             // no rule
        {"", jpeg, ""},                           // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FileDialogs::withSuffix(QString::fromLatin1(c.typed), c.suffixes), QString::fromLatin1(c.result));
    }
}

TEST(FileDialogsSuffixTest, TheAnswerToASaveDialogFollowsTheRule)
{
    QStringList seen;
    FileDialogs::setAnswerer([&seen](const platform::FileDialogRequest& request) {
        seen = request.suffixes;
        return QStringLiteral("/p/x.png");
    });
    const QStringList jpeg{QStringLiteral("jpg"), QStringLiteral("jpeg")};
    EXPECT_EQ(FileDialogs::chooseFileToSave(QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("/p"),
                                            QStringLiteral("Untitled.jpg"), platform::FileType(), jpeg),
              QStringLiteral("/p/x.jpg"));
    EXPECT_EQ(seen, jpeg);
    EXPECT_EQ(FileDialogs::chooseFileToSave(QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("/p"),
                                            QStringLiteral("Untitled.jpg"), platform::FileType()),
              QStringLiteral("/p/x.png"));
    FileDialogs::setAnswerer(nullptr);
}

} // namespace
