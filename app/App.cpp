#include "app/App.h"

#include "canvas/DisplayCopies.h"
#include "canvas/KuvaMittaKangas.h"
#include "info/TermiModule.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Localization.h"
#include "platform/base/Numbers.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/shell/DefaultApplication.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/Screens.h"
#include "platform/shell/WindowList.h"
#include "services/FileTypes1.h"
#include "services/Kielimoduli.h"
#include "services/MainMenuBar.h"
#include "services/Settings.h"
#include "window/AboutIkkuna.h"
#include "window/KuvaIkkuna.h"
#include "window/LaskuriLuokka.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {
App*& theApp()
{
    static App* app = nullptr;
    return app;
}

// A stored whole number: an empty text leaves the property as it was.
void readWhole(Settings::Key key, std::int64_t& property)
{
    if (Settings::isStored(key)) property = Settings::wholeNumber(key);
}

} // namespace

App* App::instance()
{
    return theApp();
}

App::App() = default;

App::~App()
{
    if (theApp() == this) {
        theApp() = nullptr;
        KuvaIkkuna::setOpenDialog(nullptr);
    }
}

App* App::Startup(const QStringList& documents)
{
    // The framework's own buttons and dialogs (OK, Cancel, the file dialogs) in the user's language.
    platform::Localization::installFrameworkTranslations();
    FileTypes1::_Initialize();
    auto* app = new App();
    theApp() = app;
    platform::MenuDispatcher::instance().setModel(MainMenuBar::instance());
    app->registerHandlers();
    QObject::connect(&platform::WindowList::instance(), &platform::WindowList::becameEmpty, app,
                     &App::lastWindowClosed, Qt::UniqueConnection);
    app->Event_Open();
    // The first file is decoded while the first window is built (a JPEG named on the command line
    // may have started already); its window then takes the finished decode and its display copies.
    if (!documents.isEmpty() && !platform::DecodeAhead::isPendingFor(documents.first()))
        StartDocumentAhead(documents.first());
    auto* first = new KuvaIkkuna();
    first->show();
    // The first document opens now; each further one on a later turn of the event loop, so that
    // a window shows its picture as soon as its own decode is done, not after every decode.
    app->openDocumentsInTurn(documents);
    return app;
}

void App::StartDocumentAhead(const QString& file)
{
    if (file.isEmpty()) return;
    const QSize canvas = KuvaIkkuna::openingCanvasSize();
    const qreal ratio = KuvaIkkuna::openingPixelRatio();
    platform::DecodeAhead::start(file, KuvaMittaKangas::displayArea(canvas, ratio), [canvas, ratio](const platform::DecodedImage& decoded) {
        DisplayCopies::prepareAhead(decoded.picture, decoded.fullSize, canvas, ratio);
    });
}

void App::openDocumentsInTurn(QStringList documents)
{
    if (documents.isEmpty()) return;
    const QString next = documents.takeFirst();
    Event_OpenDocument(next);
    if (!documents.isEmpty()) QTimer::singleShot(0, this, [this, documents] { openDocumentsInTurn(documents); });
}

// The application's four commands, in the design's order; a front window's own handler for an
// item comes first.
void App::registerHandlers()
{
    auto& dispatcher = platform::MenuDispatcher::instance();
    dispatcher.registerApplicationHandler(MenuName::kMenuArkistokMenuUusi, [this] { return _kMenuArkistokMenuUusi_Action(); });
    dispatcher.registerApplicationHandler(MenuName::kMenuArkistokMenuAvaa, [this] { return _kMenuArkistokMenuAvaa_Action(); });
    dispatcher.registerApplicationHandler(MenuName::MenuApplicationTietojaOhjelmasta,
                                          [this] { return _MenuApplicationTietojaOhjelmasta_Action(); });
    dispatcher.registerApplicationHandler(MenuName::WindowMenuTuoKaikkiEteen,
                                          [this] { return _WindowMenuTuoKaikkiEteen_Action(); });
    dispatcher.setQuitHandler([] { App::Quit(); });
    // The toolbar's Open, an action of every image window, runs the application's Open dialog.
    KuvaIkkuna::setOpenDialog([this] { AvaaTiedosto(); });
}

void App::Event_Open()
{
    const QString widths = Settings::text(Settings::Key::InfoListanPalstaleveydet);
    if (!widths.isEmpty()) InfoListanPalstaleveydet = widths;

    readWhole(Settings::Key::IkkunaTop, IkkunaTop);
    readWhole(Settings::Key::IkkunaLeft, IkkunaLeft);

    const QString path = Settings::folder(Settings::Key::ViimeksiAvattuKuvaKansio);
    // A folder that is gone since the last run is forgotten; the dialogs then start in Pictures.
    if (!path.isEmpty() && QFileInfo(path).isDir()) ViimeksiAvattuKuvaKansio = path;

    // Only the information window reads the reciprocal table: it is built on a worker thread while
    // the first window opens, and its first reader never waits for that worker.
    TermiModule::AlustaDesimaaliluvutTaustalla();

    Laskuri = new LaskuriLuokka(this);
    Laskuri->setInterval(1000);
    Laskuri->setSingleShot(false);
    Laskuri->start();
}

void App::Event_Close()
{
    if (closed_) return;
    closed_ = true;
    // The companion windows keep their geometry in the preferences as they go; the quit writes it
    // once more in its stored form, as it writes the rest of the shared state.
    for (const Settings::Key key : {Settings::Key::Sli_top, Settings::Key::Sli_left, Settings::Key::Sli_kor,
                                    Settings::Key::Sli_lev, Settings::Key::Ili_top, Settings::Key::Ili_left,
                                    Settings::Key::Ili_kor, Settings::Key::Ili_lev})
        Settings::setWholeNumber(key, Settings::wholeNumber(key));
    Settings::setText(Settings::Key::InfoListanPalstaleveydet, InfoListanPalstaleveydet);
    if (!ViimeksiAvattuKuvaKansio.isEmpty()) Settings::setFolder(Settings::Key::ViimeksiAvattuKuvaKansio, ViimeksiAvattuKuvaKansio);
}

void App::Quit()
{
    App* app = instance();
    if (app) {
        if (app->quitting_) return;
        app->quitting_ = true;
    }
    {
        platform::QuitHold hold; // closing the windows one by one must not start a second quit
        for (QWidget* w : platform::WindowList::instance().windows()) {
            if (w) w->close();
        }
    }
    if (app) app->Event_Close();
    // A file handed to another application while the desktop is still asked which one is not
    // handed over after the user has left.
    platform::DefaultApplication::endPending();
    // The writes of the quit sequence, and any still waiting for the idle timer, reach the disk now.
    Settings::flush();
    QCoreApplication::quit();
}

void App::Shutdown()
{
    App* app = instance();
    if (!app) return;
    for (QWidget* w : platform::WindowList::instance().windows()) {
        if (w) w->close();
    }
    delete app;
    platform::Localization::removeFrameworkTranslations();
}

void App::lastWindowClosed()
{
    // On Linux there is no menu bar without a window: closing the last window quits.
    if (quitting_) return;
    App::Quit();
}

void App::AvaaTiedosto()
{
    const QString start = ViimeksiAvattuKuvaKansio.isEmpty() ? platform::FileDialogs::picturesFolder()
                                                             : ViimeksiAvattuKuvaKansio;
    const QString file = platform::FileDialogs::chooseFileToOpen(Kielimoduli::kMenuAvaa(), start,
                                                                 FileTypes1::Kuvatiedosto());
    if (file.isEmpty()) return;
    ViimeksiAvattuKuvaKansio = QFileInfo(file).absolutePath();
    try {
        KuvaIkkuna* first = KuvaIkkuna::frontImageWindow();
        if (first && !first->document()->hasPicture() && !first->awaitsPicture()) {
            first->AvaaKuva(file);
        } else {
            auto* window = new KuvaIkkuna();
            window->AvaaKuva(file);
            window->show();
        }
    } catch (const platform::GMErrorException& e) {
        platform::SystemLog::write(platform::SystemLog::kWarning, QStringLiteral("(Warning) ") + e.message());
        platform::DefaultApplication::open(file);
    }
}

void App::Event_OpenDocument(const QString& item)
{
    if (item.isEmpty()) return;
    auto* window = new KuvaIkkuna();
    // A file whose decode began ahead (the first file of a start) is not waited for: the window
    // shows now and takes the decode once it has ended, from the event loop. The start must not
    // wait for a decode before its event loop runs, whatever the file.
    if (platform::DecodeAhead::isPendingFor(item) && !platform::DecodeAhead::finished())
        window->openDocumentDecodedAhead(item);
    else
        window->openDocument(item);
    window->show();
}

bool App::_kMenuArkistokMenuUusi_Action()
{
    auto* window = new KuvaIkkuna();
    window->show();
    return true;
}

bool App::_kMenuArkistokMenuAvaa_Action()
{
    // The empty window is closed before the dialog opens; the hold keeps that close from ending
    // the application when it was the last window.
    platform::QuitHold hold;
    for (QWidget* w : platform::WindowList::instance().windows()) {
        auto* image = qobject_cast<KuvaIkkuna*>(w);
        if (image && !image->document()->hasPicture() && !image->awaitsPicture()) {
            image->close();
            break;
        }
    }
    AvaaTiedosto();
    // Cancelled with no window left: a window-less application cannot be reached on Linux, so an
    // empty image window takes the place of the one that was closed.
    if (platform::WindowList::instance().count() == 0) {
        auto* window = new KuvaIkkuna();
        window->show();
    }
    return true;
}

bool App::_MenuApplicationTietojaOhjelmasta_Action()
{
    AboutIkkuna* about = AboutIkkuna::instance();
    const QSize available = platform::Screens::availableSize();
    const double top = available.height() / 2.0 - about->contentHeight() / 2.0;
    const double left = available.width() / 2.0 - about->contentWidth() / 2.0;
    about->setContentTop(static_cast<int>(platform::Numbers::truncate(top)));
    about->setContentLeft(static_cast<int>(platform::Numbers::truncate(left)));
    about->showAndRaise();
    return true;
}

bool App::_WindowMenuTuoKaikkiEteen_Action()
{
    // The list runs front to back; raising from the back leaves the front window on top and the
    // stack in the list's order.
    const QList<QWidget*> windows = platform::WindowList::instance().windows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (*it && (*it)->isVisible()) (*it)->raise();
    }
    if (QWidget* front = platform::WindowList::instance().at(0)) front->activateWindow();
    return true;
}
