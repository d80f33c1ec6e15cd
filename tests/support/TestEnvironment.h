#pragma once

#include <QString>
#include <QStringList>

namespace testenv {

// Sets QT_QPA_PLATFORM=offscreen, keeps temporary folders in the build tree, and points HOME and the
// XDG folders at a fresh temporary folder.
void prepareProcessEnvironment();
// Replaces message boxes, the system log and other seams with recorders (see Recorders below).
void installSeams();
// Registers the fonts shipped with the tests, so that drawing tests measure the same face everywhere.
void loadTestFonts();
void cleanup();

// How many times longer than in a plain build a condition may take to come true: sanitizer builds
// run several times slower. Only the bounds of waits are scaled; a wait still ends as soon as its
// condition holds.
constexpr int timeScale()
{
#if defined(__SANITIZE_ADDRESS__)
    return 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 5;
#else
    return 1;
#endif
#else
    return 1;
#endif
}

// The temporary home of this test process.
QString homeDir();
// Starts the preferences afresh: what is pending reaches the disk, then the file is removed.
void removePreferences();
// A path inside the shared fixtures folder.
QString fixture(const QString& name);

// What the seams recorded since the last clear().
struct Recorders {
    QStringList messageBoxes;
    QStringList messageDetails;  // the second text of each box, "" when it has none
    QStringList logLines;
    QStringList handedOver;   // files given to the default application
    void clear();
};
Recorders& recorded();

} // namespace testenv
