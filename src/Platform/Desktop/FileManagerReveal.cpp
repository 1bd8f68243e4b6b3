#include "Platform/Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {
// Long enough for a file manager that is started on demand, short enough not to leave the
// user waiting for the fallback.
constexpr int kShowItemsTimeoutMs = 5000;

void showItemsOverDBus(const QString& itemUri, std::function<void(bool)> finished)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        finished(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{itemUri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [finished = std::move(finished)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         finished(!w->isError());
                     });
}

FileManagerReveal::ShowItems& showItemsSlot()
{
    static FileManagerReveal::ShowItems slot;
    return slot;
}

FileManagerReveal::OpenUrl& openUrlSlot()
{
    static FileManagerReveal::OpenUrl slot;
    return slot;
}

void openUrl(const QUrl& url)
{
    if (const auto& hook = openUrlSlot())
        hook(url);
    else
        QDesktopServices::openUrl(url);
}
} // namespace

void FileManagerReveal::setShowItems(ShowItems showItems)
{
    showItemsSlot() = std::move(showItems);
}

void FileManagerReveal::setOpenUrl(OpenUrl open)
{
    openUrlSlot() = std::move(open);
}

void FileManagerReveal::reveal(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const bool isFolder = path.endsWith(u'/') || info.isDir();
    // A folder is opened itself; a file shows its containing folder.
    const QUrl folder = QUrl::fromLocalFile(isFolder ? info.absoluteFilePath() : info.absolutePath());
    if (!info.exists()) {
        // There is nothing to select; the folder is the best the user can get.
        openUrl(folder);
        return;
    }
    auto fallBack = [folder](bool shown) {
        if (!shown)
            openUrl(folder);
    };
    const QString item = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    if (const auto& hook = showItemsSlot())
        hook(item, fallBack);
    else
        showItemsOverDBus(item, fallBack);
}
