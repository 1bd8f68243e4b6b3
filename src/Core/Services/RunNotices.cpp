/*
 * Carries a run's message from the posting thread to the GUI thread: the shared object is moved
 * there when created, and a queued call emits the signal.
 */
#include "Core/Services/RunNotices.h"

#include <QCoreApplication>

RunNotices& RunNotices::shared()
{
    static RunNotices* notices = [] {
        auto* created = new RunNotices;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *notices;
}

void RunNotices::postRecordNotSaved(const QString& message)
{
    QMetaObject::invokeMethod(
        this, [this, message] { Q_EMIT recordNotSaved(message); }, Qt::QueuedConnection);
}
