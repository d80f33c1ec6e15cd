#include "app/ProgramStart.h"

#include "app/App.h"
#include "canvas/DisplayCopies.h"
#include "platform/base/ApplicationStart.h"
#include "platform/base/TerminationSignals.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/MagickModule.h"
#include "platform/shell/Application.h"
#include "platform/shell/LightStandardIcons.h"
#include "platform/shell/SystemFonts.h"

#include <QImage>
#include <QStringList>
#include <QTimer>

#include <clocale>
#include <cstdio>

int ProgramStart::run(int argc, char** argv)
{
    // The program's own handling of the termination signals comes before anything else is started:
    // no thread, and no library with handlers of its own, can take a signal meant for the quit
    // sequence. A signal that comes before the event loop runs is answered as soon as it does.
    platform::TerminationSignals::installHandlers();
    // The application object is made below, after work has been set going on the workers. Until it
    // exists, that work touches none of the framework's plug-ins (its image readers among them) or
    // the application's statics: the framework does not allow it while the object is being made.
    // Work that needs them waits for it (ApplicationStart).
    platform::ApplicationStart::expect();

    // The first file named on the command line starts decoding before anything else, for the
    // canvas its window will open with: decoding, scaling and sharpening run while the program
    // connects to the display and builds its first window. Its window takes the result only when
    // it is for that file and that canvas. Only a JPEG and the common PNG layout start this early:
    // this program's own readers decode them, and a file among them that only the framework's
    // readers can decode (damaged data, CMYK) waits for the application object before it falls back
    // to them (DecodeAhead::start). Other files start once the application object exists. With an
    // argument that may be one of Qt's own options the window decodes for itself.
    std::setlocale(LC_ALL, ""); // file names in the user's encoding, as the application reads them
    QString firstDocument;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1Char('-'))) {
            firstDocument.clear();
            break;
        }
        if (firstDocument.isEmpty()) firstDocument = argument;
    }
    const bool decodesAhead = platform::DecodeAhead::decodesWithoutApplication(firstDocument);

    // GraphicsMagick's module (TIFF layouts Qt refuses, saving, sharpening a picture smaller than
    // the kernel) loads on a worker from the first moment: the executable does not link it, and
    // loading it with its libraries takes longer than decoding a small picture. A JPEG or PNG
    // decoded ahead needs none of it for its first paint (its display copy is sharpened here),
    // and on few processors the load would take turns with that decode and with the window's
    // start-up: the module then loads when first used.
    if (!decodesAhead)
        platform::WorkerPool::run([] { platform::MagickModule::preload(); }, platform::WorkerPool::Priority::Normal);

    // What the first window needs is loaded beside it: the font configuration (its first text).
    // Should the job not have begun when it is first needed, it is loaded where it is used.
    platform::WorkerPool::run([] { platform::SystemFonts::loadConfiguration(); }, platform::WorkerPool::Priority::Normal);

    // Widget windows draw in software: no window needs an OpenGL visual, and choosing one loads
    // the GL driver stack (Mesa, LLVM) into every start. The map, the one view that could use
    // OpenGL, then draws its scene in software too. A user who sets the variable keeps the choice.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");

    // The first document's decode ahead (see above) starts now, behind the font configuration. A
    // PNG that states no resolution waits for the application object before its picture goes on:
    // a new picture's default resolution comes from the screen.
    if (decodesAhead) App::StartDocumentAhead(firstDocument);

    // High-resolution drawing.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Each window shows its own menu bar (there is no global menu): without this, the first menu bar
    // asks the session bus whether a global menu is offered, which opens a D-Bus connection and
    // starts its thread before the first window shows.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    platform::Application application(argc, argv);
    // The application object exists: work that waited for it goes on.
    const QImage newPicture(1, 1, QImage::Format_RGB32);
    platform::DecodeAhead::applicationStarted(newPicture.dotsPerMeterX(), newPicture.dotsPerMeterY());
    QApplication::setStyle(new platform::LightStandardIcons());
    QApplication::setApplicationName(QStringLiteral("Pikselora"));
    // No display name is set: Qt would add it to every window title on window systems that
    // decorate windows ("Info — Pikselora"), and each window's title is its own text alone. The
    // desktop file name still ties the windows to the application's desktop entry.
    QApplication::setDesktopFileName(QStringLiteral("pikselora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A session that ends the program still gets the quit sequence, so the shared state is saved.
    platform::TerminationSignals::install([] { App::Quit(); });

    // Files handed over by the file manager ("Open With") arrive as arguments. The start waits for
    // no decode: the first window shows at once, and a picture whose decode is still under way
    // arrives through the event loop (App::Event_OpenDocument).
    QStringList documents = QApplication::arguments();
    documents.removeFirst();
    App::Startup(documents);
    // Asked for by the tests that drive the real program: once the event loop runs, the
    // termination handler is in place and the first window has been shown.
    if (qEnvironmentVariableIntValue("PIKSELORA_ANNOUNCE_READY") == 1) {
        QTimer::singleShot(0, [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
    }
    const int status = application.exec();
    // Every background job ends before the application object and the libraries go: the running
    // ones are asked to stop (the decode ahead among them) and waited for.
    platform::WorkerPool::shutdown();
    platform::DecodeAhead::discard();
    DisplayCopies::discardAhead();
    return status;
}
