#pragma once

#include <QObject>
#include <QString>

// What a tool's run has to tell the user after its screen may be gone: the window listens and
// shows it. Signals arrive on the GUI thread, whichever thread posts.
class RunNotices : public QObject {
    Q_OBJECT
public:
    static RunNotices& shared();

    // A run's outputs are saved but are not in the history; `message` says where and why.
    void postRecordNotSaved(const QString& message);

Q_SIGNALS:
    void recordNotSaved(const QString& message);

private:
    RunNotices() = default;
};
