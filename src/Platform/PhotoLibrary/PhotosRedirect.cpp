/*
 * Answers photos-redirect URLs opened through QDesktopServices: a slot first offers the request to
 * a presenter callback, and if that declines, opens the photo library's Recently Deleted location.
 * The handler and the presenter sit in separate function-local statics, so a presenter can be set
 * before or after installing and outlives an uninstall. Installing needs a QCoreApplication, which
 * becomes the handler's parent.
 */
#include "Platform/PhotoLibrary/PhotosRedirect.h"

#include "Core/Services/DirectoryHandle.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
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

PhotosRedirect::Presenter& presenterSlot()
{
    static PhotosRedirect::Presenter presenter;
    return presenter;
}
} // namespace

PhotosRedirect::PhotosRedirect(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("photos-redirect"));
}

PhotosRedirect::~PhotosRedirect()
{
    // A QPointer is cleared only in ~QObject, after this body, so it still matches the object
    // being destroyed.
    if (installedHandler() == this)
        QDesktopServices::unsetUrlHandler(scheme());
}

QString PhotosRedirect::scheme()
{
    return QStringLiteral("photos-redirect");
}

void PhotosRedirect::setPresenter(Presenter presenter)
{
    presenterSlot() = std::move(presenter);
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
    // The slot is looked up by this string at run time, so renaming open() or changing its QUrl
    // parameter breaks the address without a compile error.
    QDesktopServices::setUrlHandler(scheme(), handler, "open");
}

void PhotosRedirect::uninstall()
{
    QDesktopServices::unsetUrlHandler(scheme());
    QPointer<PhotosRedirect>& handler = installedHandler();
    delete handler.data();
}

void PhotosRedirect::open(const QUrl&)
{
    // No presenter, or one that returns false, falls through to the library's location.
    if (const Presenter& presenter = presenterSlot(); presenter && presenter())
        return;
    const QUrl location = PhotoLibrary::shared()->recentlyDeletedLocation();
    if (location.isEmpty()) {
        qCInfo(lcRedirect) << "the photo library has no Recently Deleted place to open";
        return;
    }
    if (location.isLocalFile()) {
        const QString folder = location.toLocalFile();
        // Nothing deleted yet: the folder does not exist, but the user should still land there.
        // A link in its place is not opened.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        const DirectoryHandle handle = DirectoryHandle::openOrCreate(folder, 0777);
        if (!handle.isOpen()) {
            qCWarning(lcRedirect) << "cannot use the Recently Deleted folder" << folder << handle.error();
            return;
        }
    }
    // QDesktopServices does not pass a URL opened from inside a handler to the other
    // handlers, so the folder is opened once this call has returned.
    QTimer::singleShot(0, this, [location] {
        // The location was captured by value because open() has returned by now; deleting the
        // handler, the timer's context object, first cancels the call.
        if (!QDesktopServices::openUrl(location))
            qCWarning(lcRedirect) << "could not open" << location;
    });
}
