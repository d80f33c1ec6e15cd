/*
 * Decides whether a command may use the whole picture. When it may not, a warning goes to the
 * system log with the command, the file name and the pixel size, and a message box shows the
 * localized texts.
 */
#include "window/WholePictureCheck.h"

#include "document/ImageDocument.h"
#include "platform/base/SystemLog.h"
#include "platform/shell/MessageBox.h"
#include "services/Kielimoduli.h"

#include <QFileInfo>

bool WholePictureCheck::available(const ImageDocument& document, const QString& command)
{
    // Only a missing whole picture refuses the command; anything else returns true, and nothing is
    // decoded here.
    if (!document.wholePictureMissing()) return true;
    reportMissing(document, command);
    return false;
}

void WholePictureCheck::reportMissing(const ImageDocument& document, const QString& command)
{
    const QSize size = document.pictureSize();
    // The log names the file by its name alone, without its folder.
    platform::SystemLog::write(platform::SystemLog::kWarning,
                               QStringLiteral("%1 cannot run: the whole picture of %2 (%3 × %4 pixels) does not fit in "
                                              "the memory available now.")
                                   .arg(command, QFileInfo(document.facts().sourcePath).fileName())
                                   .arg(size.width())
                                   .arg(size.height()));
    platform::MessageBox::show(messageText(), messageDetail());
}

QString WholePictureCheck::messageText()
{
    return Kielimoduli::kVirheKuvaEiMahdu();
}

QString WholePictureCheck::messageDetail()
{
    return Kielimoduli::kVirheKuvaEiMahduSelitys();
}
