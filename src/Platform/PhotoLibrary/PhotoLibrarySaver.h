#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// What a save to the photo library did.
struct PhotoLibrarySaveResult {
    bool success = false;
    int savedCount = 0;
    QStringList savedPaths; // the new files inside the library folder
    QString errorMessage;   // the reason, when not successful
};

// Saves images and videos into the photo library folder (a folder of the user's pictures).
class PhotoLibrarySaver {
public:
    // TOLVANE_PHOTO_LIBRARY when set, else the folder chosen in the settings
    // ("photo-library.folder"), else the XDG Pictures folder.
    static QString libraryFolder();
    static QString libraryFolder(const SettingsStore& settings);
    // Copies each file into the library folder under a name that never replaces an existing
    // file. Images are checked to decode first and skipped when they do not; a save in which
    // nothing could be saved is a failure. All or nothing: on a write failure the files
    // already copied are removed again. Blocking: call it off the GUI thread.
    static PhotoLibrarySaveResult save(const QStringList& paths);
};
