/*
 * Holds at most one waiting file path per tool; a newer offer replaces an older one.
 */
#include "Platform/Notifications/ToolFileHandoff.h"

#include "Platform/Notifications/NotificationHub.h"

#include <QHash>

namespace {

QHash<QString, QString>& waitingFiles()
{
    static QHash<QString, QString> files;
    return files;
}

} // namespace

void ToolFileHandoff::offer(const QString& toolID, const QString& path)
{
    // Stored before the post: on the GUI thread the signal is delivered before post returns, and
    // the receiver may take the file at once.
    waitingFiles().insert(toolID, path);
    NotificationHub::shared().post(Notifications::OpenTool, toolID);
}

std::optional<QString> ToolFileHandoff::take(const QString& toolID)
{
    const auto found = waitingFiles().constFind(toolID);
    if (found == waitingFiles().constEnd())
        return std::nullopt;
    const QString path = *found;
    waitingFiles().remove(toolID);
    return path;
}
