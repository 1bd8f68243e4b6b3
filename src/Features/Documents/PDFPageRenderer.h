#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QPdfDocument;

// Page pictures of one PDF for strips and previews, rendered by QtPdf on a worker of their own
// (one document opened once there) and cached per page within a memory budget. Requests are
// served newest first and the queue is bounded, so a strip scrolled quickly past thousands of
// pages renders only what is still on screen. Results arrive on the GUI thread via `ready`.
class PDFPageRenderer : public QObject {
    Q_OBJECT
public:
    // `box` is the size in pixels each page is fitted into, keeping its aspect ratio.
    explicit PDFPageRenderer(const QSize& box, QObject* parent = nullptr);
    ~PDFPageRenderer() override;

    // Starts over with another file (empty: none); cached and queued pages are dropped.
    void setDocument(const QString& path);
    const QString& documentPath() const { return m_path; }
    QSize box() const { return m_box; }

    // The picture when it is cached; otherwise none, and a render is queued (unless the page
    // is known not to render).
    std::optional<QImage> page(qint64 index, int extraQuarterTurns = 0);
    // Whether the page was tried and gave no picture (no such page, or the file does not open).
    bool hasFailed(qint64 index, int extraQuarterTurns = 0) const;
    int pendingCount() const { return int(m_queue.size()) + m_running; }
    // Bytes of the cached pictures.
    qint64 cachedBytes() const { return m_cache.totalCost(); }

    // The page fitted into `box` on white, its /Rotate and `extraQuarterTurns` (clockwise)
    // applied; none when there is no such page. Any thread; the document is the caller's.
    static std::optional<QImage> render(QPdfDocument& document, qint64 index, const QSize& box,
                                        int extraQuarterTurns = 0);
    // The size a page of `points` (already turned) takes when fitted into `box`.
    static QSize fittedSize(const QSizeF& points, const QSize& box);

signals:
    void ready(qint64 index);

private:
    struct Job {
        qint64 index;
        int turns;
    };
    static qint64 cacheKey(qint64 index, int turns) { return index * 4 + ((turns % 4) + 4) % 4; }
    void startNext();

    struct Worker;
    QSize m_box;
    QString m_path;
    quint64 m_generation = 0;
    std::unique_ptr<Worker> m_worker;
    QCache<qint64, QImage> m_cache;
    QSet<qint64> m_failed;
    QSet<qint64> m_inFlight;
    QList<Job> m_queue;
    int m_running = 0;
    std::shared_ptr<bool> m_alive;
};
