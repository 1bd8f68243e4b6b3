#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace Poppler {
class Document;
}

// A PDF opened once to render many of its pages in turn (an import of every page), with the same
// renderer, paper and fit as PDFPageRenderer. One thread at a time.
class PDFRenderableDocument {
public:
    // None when the file does not open, is damaged beyond reading or needs a password.
    static std::unique_ptr<PDFRenderableDocument> open(const QString& path);
    ~PDFRenderableDocument();

    qint64 pageCount() const;
    // The page's size in points (its crop box, /Rotate applied); none for no such page.
    std::optional<QSizeF> pageSize(qint64 index) const;
    // The page fitted into `box` on white, Format_RGB32 where the renderer allows; none for no such
    // page or a failed render.
    std::optional<QImage> render(qint64 index, const QSize& box) const;

private:
    explicit PDFRenderableDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Document> m_document;
};

// Page pictures of one PDF for strips and previews, rendered by poppler (the engine of the usual
// Linux viewers: a page of tens of thousands of vector strokes takes it a second where QtPdf
// takes minutes) on a worker of its own (one document opened once there) and cached per page
// within a memory budget. Requests are served newest first and the queue is bounded, so a strip
// scrolled quickly past thousands of pages renders only what is still on screen. A page slow to
// draw shows what is drawn so far, refined about twice a second; a render no longer wanted (another
// file, the renderer gone) stops early. Results arrive on the GUI thread via `ready`.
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

    // The picture when it is cached, or the part drawn so far while a slow page renders;
    // otherwise none, and a render is queued (unless the page is known not to render).
    std::optional<QImage> page(qint64 index, int extraQuarterTurns = 0);
    // Whether the page was tried and gave no picture (no such page, or the file does not open).
    bool hasFailed(qint64 index, int extraQuarterTurns = 0) const;
    int pendingCount() const { return int(m_queue.size()) + m_running; }
    // Bytes of the cached pictures.
    qint64 cachedBytes() const { return m_cache.totalCost(); }

    // The page of the file at `path` fitted into `box` on white, its /Rotate and
    // `extraQuarterTurns` (clockwise) applied, Format_RGB32 where the renderer allows; none when
    // the file does not open or there is no such page. Any thread.
    static std::optional<QImage> render(const QString& path, qint64 index, const QSize& box, int extraQuarterTurns = 0);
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
    void showPartial(quint64 generation, qint64 key, qint64 index, const QImage& image);

    struct Worker;
    QSize m_box;
    QString m_path;
    quint64 m_generation = 0;
    std::unique_ptr<Worker> m_worker;
    // Bumped with every new file and when the renderer goes: a render of another generation
    // stops at its next check.
    std::shared_ptr<std::atomic<quint64>> m_wanted;
    QCache<qint64, QImage> m_cache;
    QHash<qint64, QImage> m_partial;
    QSet<qint64> m_failed;
    QSet<qint64> m_inFlight;
    QList<Job> m_queue;
    int m_running = 0;
    std::shared_ptr<bool> m_alive;
};
