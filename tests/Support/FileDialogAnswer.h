#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Answers the next file dialog a screen opens, as a person would: the dialog gets `path`
// chosen and accepted. Works for dialogs that block in exec() (the static QFileDialog
// functions) and for those opened with open(), since it answers from the event loop the
// dialog runs. Dialogs that stay unanswered (the path was not taken) are rejected after a
// while, so a screen never waits for ever.
class FileDialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit FileDialogAnswer(QString path, QObject* parent = nullptr);

    // A dialog took the path and was accepted.
    bool answered() const { return m_answered; }
    // A dialog was seen.
    bool seen() const { return m_seen; }
    // A dialog was answered or given up on.
    bool finished() const { return !m_timer.isActive(); }

private:
    void poll();

    QString m_path;
    QTimer m_timer;
    int m_attempts = 0;
    bool m_answered = false;
    bool m_seen = false;
};
