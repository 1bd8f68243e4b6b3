#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class PhotoLibrary;

// Carries a library's announcements from any thread to every watch (PhotoLibraryWatch).
class PhotoLibraryAnnouncer : public QObject {
    Q_OBJECT
public:
    static PhotoLibraryAnnouncer& shared();

signals:
    void listingChanged();
};

// Lets an open screen follow the library as it is. While a watch lives, the library is asked
// every few seconds to look for changes made outside the program (PhotoLibrary::checkForChanges,
// which never blocks), and `changed()` is emitted on the watch's thread whenever a library
// announces a changed listing: new, removed or changed files.
class PhotoLibraryWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int checkIntervalMs = 2000;

    // Without a library the checks ask PhotoLibrary::shared() at each turn.
    explicit PhotoLibraryWatch(QObject* parent, std::shared_ptr<PhotoLibrary> library = nullptr);

    // Tells every watch that a library's listing changed. Any thread.
    static void announce();

signals:
    // Announcements that come close together are told once.
    void changed();

private:
    void check();

    std::shared_ptr<PhotoLibrary> m_library;
    QTimer m_checks;
    bool m_pending = false;
};
