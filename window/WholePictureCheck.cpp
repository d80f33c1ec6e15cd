#include "window/WholePictureCheck.h"

#include "document/ImageDocument.h"
#include "platform/base/SystemLog.h"
#include "platform/shell/MessageBox.h"

#include <QFileInfo>

bool WholePictureCheck::available(const ImageDocument& document, const QString& command)
{
    if (!document.wholePictureMissing()) return true;
    if (!document.wholePicture().isNull()) return true;
    const QSize size = document.pictureSize();
    platform::SystemLog::write(platform::SystemLog::kWarning,
                               QStringLiteral("%1 cannot run: the whole picture of %2 (%3 × %4 pixels) does not fit in "
                                              "the memory available now.")
                                   .arg(command, QFileInfo(document.facts().sourcePath).fileName())
                                   .arg(size.width())
                                   .arg(size.height()));
    platform::MessageBox::show(messageText(), messageDetail());
    return false;
}

QString WholePictureCheck::messageText()
{
    return QStringLiteral("The whole picture does not fit in the memory available now.");
}

QString WholePictureCheck::messageDetail()
{
    return QStringLiteral("The window shows the picture reduced; this command needs every pixel of it. Close other "
                          "pictures and try again.");
}
