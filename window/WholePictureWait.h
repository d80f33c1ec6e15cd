#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class ImageDocument;

// The commands of an image window that need every pixel of its picture (saving the selection or
// the picture, the turns) while the whole picture is not there yet: the window shows the wait
// cursor, the document is asked for the whole picture (its decode then runs at the interface's
// priority), and the command runs from the event loop once the whole picture has arrived.
// Meanwhile nothing waits on the interface thread: the windows repaint, close and quit as always. A
// command asked for again while it waits runs once. When the whole picture cannot be had, each
// waiting command tells the user why (WholePictureCheck) instead of running. A new file in the
// window, or the window's end, drops the waiting commands.
class WholePictureWait : public QObject {
public:
    WholePictureWait(QWidget* window, ImageDocument* document);

    // Runs command now when the whole picture is held or there is no picture; else once the whole
    // picture arrives, unless a command of that key already waits. logName names the command in
    // the log and the message when the picture cannot be had.
    void run(const QString& key, const QString& logName, std::function<void()> command);
    // Forgets the waiting commands.
    void drop();
    // Whether a command waits; whether the command of key does.
    bool waiting() const { return !waiting_.empty(); }
    bool waitingFor(const QString& key) const;

private:
    struct Waiting {
        QString key;
        QString logName;
        std::function<void()> command;
    };
    void arrived();

    QPointer<QWidget> window_;
    QPointer<ImageDocument> document_;
    std::vector<Waiting> waiting_;
};
