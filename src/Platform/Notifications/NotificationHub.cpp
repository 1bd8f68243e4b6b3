/*
 * Broadcasts named notifications through one hub that lives on the application's thread, so a post
 * from another thread is queued there.
 */
#include "Platform/Notifications/NotificationHub.h"

#include <QCoreApplication>
#include <QMetaObject>

NotificationHub& NotificationHub::shared()
{
    // Never deleted, so it stays valid during shutdown.
    static NotificationHub* hub = [] {
        auto* h = new NotificationHub();
        if (QCoreApplication::instance())
            h->moveToThread(QCoreApplication::instance()->thread());
        return h;
    }();
    return *hub;
}

void NotificationHub::post(const QString& name, const QVariant& object)
{
    QMetaObject::invokeMethod(
        this, [this, name, object] { Q_EMIT posted(name, object); }, Qt::AutoConnection);
}
