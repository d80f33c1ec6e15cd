#pragma once

#include <QString>

#include <functional>

namespace platform {

// Hands a file to the desktop's default application for its type, as the platform's "open this
// file" does. Only documents are handed over: never a directory, a device, an executable file, or
// a file whose type is a program, a script, a shared library or a desktop launcher, since the
// default application of those would run them. Nor is a file handed back to this application
// itself: when the desktop names this application as the default one for the file's type, the
// file stays where it is (it has just proved unreadable here, and a hand-over would open it in
// a new window of ours that fails again).
class DefaultApplication {
public:
    // Returns whether the hand-over was begun (false for a file that is not safe to hand over).
    // The desktop is asked which application opens the file's type (`xdg-mime query default`)
    // without blocking the calling thread: the answer arrives through the event loop, and the
    // file is then handed over unless that application is this one. A helper that does not answer
    // within a few seconds is stopped and logged, and the file is handed over as when the desktop
    // names no application. With the query seam below set, all of it happens before open returns.
    static bool open(const QString& path);
    // The program quits: the hand-overs under way end with it. Their queries are stopped and no
    // file is handed over from now on, not even by a query whose answer comes later. Called by the
    // quit sequence, and when the application's event loop ends.
    static void endPending();

    static bool isSafeToHandOver(const QString& path);

    // The desktop file of the desktop's default application for a MIME type ("org.gnome.eog.desktop"),
    // as `xdg-mime query default` answers; "" when there is none or it cannot be asked. Waits for
    // the helper (a few seconds at most; one that did not answer is logged).
    static QString defaultApplicationFor(const QString& mimeType);
    // This application's own desktop file name: the application's desktop file name with
    // ".desktop" ("pikselora.desktop" when the application has not set one).
    static QString ownDesktopFile();

    // Test seam: while set, answers defaultApplicationFor instead of the desktop. nullptr restores
    // the desktop.
    static void setDefaultApplicationQuery(std::function<QString(const QString& mimeType)> query);

    // Test seam: while set, the opener receives the file instead of the desktop. nullptr restores
    // the desktop.
    static void setOpener(std::function<void(const QString&)> opener);
};

} // namespace platform
