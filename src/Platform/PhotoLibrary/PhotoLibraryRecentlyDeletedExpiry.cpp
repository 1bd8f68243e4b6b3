/*
 * Removes expired items in the background, once at start and then at each timer tick. The work
 * runs on a pool thread, and its counts come back through the watcher as the `finished` signal.
 * One run at a time is allowed.
 */
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedExpiry.h"

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

PhotoLibraryRecentlyDeletedExpiry::PhotoLibraryRecentlyDeletedExpiry(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PhotoLibraryRecentlyDeletedExpiry::runNow);
    connect(&m_run, &QFutureWatcher<PhotoLibraryRecentlyDeletedAlbum::Removal>::finished, this, [this] {
        const PhotoLibraryRecentlyDeletedAlbum::Removal removal = m_run.result();
        emit finished(removal.items, removal.files, removal.errors);
    });
}

PhotoLibraryRecentlyDeletedExpiry::~PhotoLibraryRecentlyDeletedExpiry()
{
    m_run.waitForFinished();
}

void PhotoLibraryRecentlyDeletedExpiry::start()
{
    m_timer.start();
    // The timer first fires after a full interval, so the first pass is started here.
    runNow();
}

bool PhotoLibraryRecentlyDeletedExpiry::runNow()
{
    if (m_run.isRunning())
        return false;
    const std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared();
    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> album = library ? library->recentlyDeletedAlbum() : nullptr;
    if (!album)
        return false;
    // The lambda holds its own shared pointer, keeping the album alive until the run ends.
    m_run.setFuture(QtConcurrent::run([album] { return album->removeExpired(QDateTime::currentDateTimeUtc()); }));
    return true;
}
