/*
 * Builds files under a temporary folder that is deleted with the object, so a probe can be pointed
 * at root() instead of the real system.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A small /proc and /sys look-alike written by a test.
class FixtureTree {
public:
    QString root() const { return m_dir.path(); }

    void write(const QString& relative, const QByteArray& content) const
    {
        // Plain joining: relative must begin with a slash.
        const QString path = m_dir.path() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    void remove(const QString& relative) const { QDir(m_dir.path() + relative).removeRecursively(); }

private:
    QTemporaryDir m_dir;
};
