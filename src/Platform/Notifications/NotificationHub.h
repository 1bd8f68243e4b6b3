#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// App-wide notifications by name, each with an optional object, as one signal.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    static NotificationHub& shared();

    // Delivered on the hub's (GUI) thread, whichever thread posts.
    void post(const QString& name, const QVariant& object = {});

Q_SIGNALS:
    void posted(const QString& name, const QVariant& object);

private:
    NotificationHub() = default;
};

namespace Notifications {
// Object: the id of the tool to open.
inline const QString OpenTool = QStringLiteral("OpenToolNotification");
} // namespace Notifications
