/*
 * Loads a named picture from Qt resources, preferring an SVG rendered at its default size over a
 * PNG, and counts every call. The count grows on both paths, the test loader's and the resources',
 * so loadCount() includes both.
 */
#include "platform/shell/NamedPictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace platform {

namespace {
std::function<QImage(const QString&)>& testLoader()
{
    static std::function<QImage(const QString&)> loader;
    return loader;
}

int& loads()
{
    static int count = 0;
    return count;
}

QImage renderSvg(const QString& path)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return QImage();
    const QSize size = renderer.defaultSize();
    // An SVG without a default size yields a null image; the PNG is not tried then.
    if (size.isEmpty()) return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised; the fill keeps the parts the drawing leaves
    // uncovered transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    return picture;
}

QImage loadFromResources(const QString& name)
{
    const QString base = QStringLiteral(":/pictures/") + name;
    const QString svg = base + QStringLiteral(".svg");
    if (QFile::exists(svg)) return renderSvg(svg);
    const QString png = base + QStringLiteral(".png");
    if (QFile::exists(png)) {
        QImage picture(png);
        // A PNG that fails to decode gives a null image; one that decodes is converted to the same
        // premultiplied format as a rendered SVG.
        if (!picture.isNull()) return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return QImage();
}
} // namespace

QImage NamedPictures::load(const QString& name)
{
    ++loads();
    if (testLoader()) return testLoader()(name);
    return loadFromResources(name);
}

void NamedPictures::setLoaderForTests(std::function<QImage(const QString&)> loader)
{
    testLoader() = std::move(loader);
}

int NamedPictures::loadCount()
{
    return loads();
}

} // namespace platform
