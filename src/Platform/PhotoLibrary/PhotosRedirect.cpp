#include "Platform/PhotoLibrary/PhotosRedirect.h"

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcRedirect, "tolvane.photos.redirect")

QPointer<PhotosRedirect>& installedHandler()
{
    static QPointer<PhotosRedirect> handler;
    return handler;
}
} // namespace

PhotosRedirect::PhotosRedirect(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("photos-redirect"));
}

QString PhotosRedirect::scheme()
{
    return QStringLiteral("photos-redirect");
}

void PhotosRedirect::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcRedirect) << "cannot install the photos-redirect handler before the application exists";
        return;
    }
    QPointer<PhotosRedirect>& handler = installedHandler();
    if (!handler)
        handler = new PhotosRedirect(app);
    QDesktopServices::setUrlHandler(scheme(), handler, "open");
}

void PhotosRedirect::uninstall()
{
    QDesktopServices::unsetUrlHandler(scheme());
    QPointer<PhotosRedirect>& handler = installedHandler();
    delete handler.data();
    handler = nullptr;
}

void PhotosRedirect::open(const QUrl&)
{
    const QUrl location = PhotoLibrary::shared()->recentlyDeletedLocation();
    if (location.isEmpty()) {
        qCInfo(lcRedirect) << "the photo library has no Recently Deleted place to open";
        return;
    }
    if (location.isLocalFile()) {
        const QString folder = location.toLocalFile();
        // Nothing deleted yet: the folder does not exist, but the user should still land there.
        if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
            qCWarning(lcRedirect) << "cannot create the Recently Deleted folder" << folder;
            return;
        }
    }
    // QDesktopServices does not pass a URL opened from inside a handler to the other
    // handlers, so the folder is opened once this call has returned.
    QTimer::singleShot(0, this, [location] {
        if (!QDesktopServices::openUrl(location))
            qCWarning(lcRedirect) << "could not open" << location;
    });
}
