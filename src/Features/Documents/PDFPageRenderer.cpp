/*
 * Renders PDF pages in the background and keeps the pictures in a cache. `page` answers from the
 * cache or queues a job, `startNext` hands the newest job to the single worker thread, and the
 * result is posted back to the application's thread, where it is stored or marked failed before
 * `ready` is emitted and the next job starts. The cache, the queue and the sets are touched on
 * that side alone, while the open document stays with the worker. A generation number ties each
 * job to the file it was started for.
 */
#include "Features/Documents/PDFPageRenderer.h"

#include "Core/Services/PDFDocumentLoader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this the oldest request is dropped without being marked failed, so a later call to `page`
// can queue it again.
constexpr int kMaxQueuedPages = 48;
constexpr qsizetype kPageCacheBytes = 64 * 1024 * 1024;

} // namespace

// The document opened once, on the renderer's one worker thread; touched only from there.
struct PDFPageRenderer::Worker {
    QThreadPool pool;
    QMutex mutex;
    QString openedPath;
    std::unique_ptr<QPdfDocument> document;
    bool opened = false;

    Worker() { pool.setMaxThreadCount(1); }
    ~Worker()
    {
        // The document goes on the thread that made it; a render under way finishes first.
        pool.clear();
        (void)QtConcurrent::run(&pool, [this] { document.reset(); });
        // The closures use the worker's members through a raw pointer, so destruction must not go
        // on until the pool is idle.
        pool.waitForDone();
    }

    // Opens the file at first use and again when the path differs. A failed load is remembered
    // through `opened`, so further pages of the same path give null without another attempt.
    QPdfDocument* documentFor(const QString& path)
    {
        if (!document || openedPath != path) {
            document = std::make_unique<QPdfDocument>();
            openedPath = path;
            opened = PDFDocumentLoader::load(*document, path) == QPdfDocument::Error::None;
        }
        return opened ? document.get() : nullptr;
    }
};

PDFPageRenderer::PDFPageRenderer(const QSize& box, QObject* parent)
    : QObject(parent), m_box(box), m_worker(std::make_unique<Worker>()), m_alive(std::make_shared<bool>(true))
{
    m_cache.setMaxCost(kPageCacheBytes);
}

// Results already posted may still wait in the event queue. They share the `m_alive` flag, so
// clearing it makes them return without touching this object.
PDFPageRenderer::~PDFPageRenderer()
{
    *m_alive = false;
    m_queue.clear();
    // Waits for a render under way (one page at most); jobs never own the worker, so it is
    // never torn down on its own thread.
    m_worker.reset();
}

void PDFPageRenderer::setDocument(const QString& path)
{
    // A render under way is not stopped; its result no longer matches the generation and is
    // discarded. `m_running` is deliberately left alone, because that result will still count it
    // down.
    ++m_generation;
    m_path = path;
    m_cache.clear();
    m_failed.clear();
    m_inFlight.clear();
    m_queue.clear();
}

QSize PDFPageRenderer::fittedSize(const QSizeF& points, const QSize& box)
{
    if (points.width() <= 0 || points.height() <= 0 || box.isEmpty())
        return {};
    // The smaller ratio makes both sides fit. A 595 × 842 page in a 600 × 800 box is scaled by
    // about 0.95 to 565 × 800. Smaller pages are enlarged, and the lower limit of 1 keeps a very
    // thin page from rounding to nothing.
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    return {std::max(1, int(std::lround(points.width() * scale))), std::max(1, int(std::lround(points.height() * scale)))};
}

std::optional<QImage> PDFPageRenderer::render(QPdfDocument& document, qint64 index, const QSize& box, int extraQuarterTurns)
{
    if (index < 0 || index >= document.pageCount())
        return std::nullopt;
    // Brings negative and large turns into 0 to 3: -1 becomes 3 and 5 becomes 1.
    const int turns = ((extraQuarterTurns % 4) + 4) % 4;
    QSizeF points = document.pagePointSize(int(index));
    // Width and height must be swapped before fitting. Turned once, 595 × 842 becomes 842 × 595
    // and fits 600 × 800 as 600 × 424.
    if (turns % 2 == 1)
        points.transpose();
    const QSize size = fittedSize(points, box);
    if (size.isEmpty())
        return std::nullopt;
    QPdfDocumentRenderOptions options;
    options.setRotation(QPdfDocumentRenderOptions::Rotation(turns));
    const QImage page = document.render(int(index), size, options);
    if (page.isNull())
        return std::nullopt;
    // Pages are transparent where nothing is drawn; a preview shows paper.
    QImage paper(page.size(), QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    painter.end();
    return paper;
}

std::optional<QImage> PDFPageRenderer::page(qint64 index, int extraQuarterTurns)
{
    if (m_path.isEmpty() || index < 0)
        return std::nullopt;
    // Each page has four keys, one per turn: page 3 turned by -1 gives 15, the same as turned by
    // 3, and page 4 unturned gives 16.
    const qint64 key = cacheKey(index, extraQuarterTurns);
    if (const QImage* image = m_cache.object(key))
        return *image;
    // A failed page is not tried again until `setDocument` clears the set, so repeated calls while
    // repainting cost nothing.
    if (m_failed.contains(key) || m_inFlight.contains(key))
        return std::nullopt;
    // Asking again moves a waiting job to the newest end instead of queuing it twice.
    m_queue.removeIf([&](const Job& job) { return cacheKey(job.index, job.turns) == key; });
    m_queue.append({index, extraQuarterTurns});
    if (m_queue.size() > kMaxQueuedPages)
        m_queue.removeFirst();
    startNext();
    return std::nullopt;
}

bool PDFPageRenderer::hasFailed(qint64 index, int extraQuarterTurns) const
{
    // False also for a page still pending or never requested.
    return m_failed.contains(cacheKey(index, extraQuarterTurns));
}

void PDFPageRenderer::startNext()
{
    // One page at a time: the worker has one thread, and keeping the queue here lets the newest
    // request go first.
    if (m_running > 0 || m_queue.isEmpty())
        return;
    const Job job = m_queue.takeLast();
    const qint64 key = cacheKey(job.index, job.turns);
    m_inFlight.insert(key);
    ++m_running;
    // The job gets copies of the path, box and generation, since these members may change while it
    // runs. The raw worker pointer stays valid because the destructor waits for the pool.
    QPointer<PDFPageRenderer> self(this);
    (void)QtConcurrent::run(&m_worker->pool, [self, alive = m_alive, worker = m_worker.get(), path = m_path, box = m_box,
                                              generation = m_generation, job, key] {
        std::optional<QImage> image;
        {
            QMutexLocker lock(&worker->mutex);
            if (QPdfDocument* document = worker->documentFor(path))
                image = render(*document, job.index, box, job.turns);
        }
        // Posted to `qApp`, not to the renderer, so the closure can run after the renderer is gone
        // and has to check for that first.
        QMetaObject::invokeMethod(
            qApp,
            [self, alive, generation, job, key, image = std::move(image)] {
                if (!*alive || !self)
                    return;
                // Counted down for outdated results too, otherwise no further job would start.
                --self->m_running;
                if (generation == self->m_generation) {
                    // The result is recorded before `ready` goes out, so a slot calling `page` or
                    // `hasFailed` already sees it.
                    self->m_inFlight.remove(key);
                    if (image && !image->isNull())
                        self->m_cache.insert(key, new QImage(*image), std::max<qsizetype>(1, image->sizeInBytes()));
                    else
                        self->m_failed.insert(key);
                    emit self->ready(job.index);
                }
                // Also needed after a discarded result, as requests for the new file may be
                // waiting.
                self->startNext();
            },
            Qt::QueuedConnection);
    });
}
