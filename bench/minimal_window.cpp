// The floor that the launch benchmark measures start-up against: the smallest Qt Widgets program
// that shows one window. The window is filled with the launch benchmark's marker colour, so that
// the benchmark sees it on screen by the same test it uses for a picture's far corner.
//
// Built against Qt Widgets alone (not the system's library), as a minimal program would be, and
// started as Pikselora starts: without an OpenGL integration on X (which would load the GL driver
// stack, Mesa and LLVM, into the start; a user's own choice stands) and with high-resolution
// scaling.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication application(argc, argv);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(760, 480);
    window.show();
    return application.exec();
}
