/*
 * Passes listing changes to open screens and polls the library on a timer. announce() emits on the
 * one shared announcer; the queued connection brings that to each watch's own thread, so m_pending
 * needs no lock there.
 */
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"

#include "Platform/PhotoLibrary/PhotoLibrary.h"

PhotoLibraryAnnouncer& PhotoLibraryAnnouncer::shared()
{
    // Never destroyed: a library may announce from a worker while the program ends.
    static auto* announcer = new PhotoLibraryAnnouncer;
    return *announcer;
}

PhotoLibraryWatch::PhotoLibraryWatch(QObject* parent, std::shared_ptr<PhotoLibrary> library)
    : QObject(parent), m_library(std::move(library))
{
    connect(
        &PhotoLibraryAnnouncer::shared(), &PhotoLibraryAnnouncer::listingChanged, this,
        [this] {
            // Three announcements handled before the queued call runs give one changed().
            if (m_pending)
                return;
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the signal goes out, so an announcement handled while a slot
                    // runs queues another changed().
                    m_pending = false;
                    emit changed();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    connect(&m_checks, &QTimer::timeout, this, &PhotoLibraryWatch::check);
    m_checks.start(checkIntervalMs);
}

void PhotoLibraryWatch::announce()
{
    emit PhotoLibraryAnnouncer::shared().listingChanged();
}

void PhotoLibraryWatch::check()
{
    const std::shared_ptr<PhotoLibrary> library = m_library ? m_library : PhotoLibrary::shared();
    if (library)
        library->checkForChanges();
}
