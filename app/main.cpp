// The pikselora program: start-up, then the event loop.
#include "app/App.h"
#include "platform/base/TerminationSignals.h"
#include "platform/shell/Application.h"

#include <QStringList>

int main(int argc, char** argv)
{
    // High-resolution drawing.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    platform::Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pikselora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pikselora"));
    QApplication::setDesktopFileName(QStringLiteral("pikselora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A session that ends the program still gets the quit sequence, so the shared state is saved.
    platform::TerminationSignals::install([] { App::Quit(); });

    // Files handed over by the file manager ("Open With") arrive as arguments.
    QStringList documents = QApplication::arguments();
    documents.removeFirst();
    App::Startup(documents);
    return application.exec();
}
