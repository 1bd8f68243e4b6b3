#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Small thumbnails of history files (images, and the first page of PDFs), decoded on
// worker threads and kept in a memory cache keyed by path, pixel size and modification
// time, so a renamed or rewritten file is decoded again. Requests are served newest first
// and the queue is bounded: a list scrolled quickly past thousands of rows only decodes
// what is still on screen. Results arrive on the GUI thread through `ready`.
class FileThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPixelSize = 120;

    explicit FileThumbnailLoader(QObject* parent = nullptr);
    ~FileThumbnailLoader() override;

    // Whether the path is of a kind that gets a thumbnail (by extension).
    static bool hasThumbnail(const QString& path);
    // The thumbnail when it is cached; otherwise none, and a decode is queued (unless the
    // file is known not to decode or is not of a thumbnail kind).
    std::optional<QImage> thumbnail(const QString& path);
    // Decodes now on the calling thread (any thread).
    static std::optional<QImage> render(const QString& path);

    int pendingCount() const { return int(m_queue.size()) + m_running; }

Q_SIGNALS:
    // A decode for `path` finished (with or without an image).
    void ready(const QString& path);

private:
    struct Job {
        QString path;
        QString key;
    };
    static QString cacheKey(const QString& path);
    void startNext();

    QCache<QString, QImage> m_cache;
    QSet<QString> m_failed;
    QSet<QString> m_inFlight;
    QList<Job> m_queue;
    int m_running = 0;
    std::shared_ptr<bool> m_alive;
};
