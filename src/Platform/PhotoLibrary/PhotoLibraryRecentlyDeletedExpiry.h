#pragma once

#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedAlbum.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Removes the items of the shared library's Recently Deleted album whose time is up: once
// when started, then once a day while the program runs. The removal runs off the GUI thread
// and `finished` reports what really happened.
class PhotoLibraryRecentlyDeletedExpiry : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 24 * 60 * 60 * 1000;

    explicit PhotoLibraryRecentlyDeletedExpiry(QObject* parent = nullptr);
    ~PhotoLibraryRecentlyDeletedExpiry() override;

    // Runs now, then every day.
    void start();
    bool isActive() const { return m_timer.isActive(); }
    // Starts one run; false when one is under way or the library keeps no album of its own.
    bool runNow();

signals:
    void finished(int items, int files, const QStringList& errors);

private:
    QTimer m_timer;
    QFutureWatcher<PhotoLibraryRecentlyDeletedAlbum::Removal> m_run;
};
