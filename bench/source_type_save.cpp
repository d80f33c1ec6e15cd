// Saves crops of picture files in their own type, as the toolbar's save does (the document's import,
// the crop, CropExport's choice between the image writer and the grey TIFF), so that a script can
// compare what the saved files carry with their sources (scripts/compare-source-type-save).
//
// Run: bench_source_type_save OUTPUT_FOLDER SOURCE... (QT_QPA_PLATFORM=offscreen is set when
// unset). Each source's crop is its central half in each direction (the whole picture when that
// holds no pixel), written as OUTPUT_FOLDER/<source's name>.<the written type's extension>; one
// line a source says what was written, or why nothing was.
#include "document/CropExport.h"
#include "document/ImageDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SOURCE...\n", argv[0]);
        return 2;
    }
    const QDir output(arguments.at(1));
    if (!output.exists() && !QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(output.path()));
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString source = arguments.at(i);
        ImageDocument document;
        if (!document.import(source) || document.wholePicture().isNull()) {
            std::printf("%s\tnot imported\n", qPrintable(source));
            ++failures;
            continue;
        }
        const CropExport::Format format = CropExport::sourceTypeFormat(document.facts());
        const QStringList suffixes = CropExport::fileSuffixes(format, document.facts());
        const QString target = output.filePath(QFileInfo(source).fileName() + QLatin1Char('.')
                                               + (suffixes.isEmpty() ? QStringLiteral("out") : suffixes.first()));
        const QSize size = document.wholePicture().size();
        QRectF area(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
        if (size.width() < 2 || size.height() < 2) area = QRectF(0, 0, size.width(), size.height());
        const CropExport::Result result = CropExport::exportCrop(document, area, format, document.resolution(), target);
        if (result.written) {
            std::printf("%s\t%s\t%s\n", qPrintable(source), qPrintable(target),
                        format == CropExport::Format::GreyTiff ? "grey TIFF" : "source type");
        } else {
            std::printf("%s\tfailed: %s\n", qPrintable(source), qPrintable(result.error));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
