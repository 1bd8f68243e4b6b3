#include "Core/Services/PDFPageRenderer.h"

#include "Core/Services/PDFDocumentLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int kMaxQueuedPages = 48;
constexpr qsizetype kPageCacheBytes = 64 * 1024 * 1024;
// A page still drawing shows its progress first after this long, then at this pace.
constexpr qint64 kFirstPartialMs = 300;
constexpr qint64 kPartialIntervalMs = 500;

// Band renders give each band at least this many rows, on as many threads as there are bands.
// Every band reads and strokes the whole page and only draws fewer rows, so past two bands the
// repeated reading costs more processor time than it saves in waiting.
constexpr int kMinBandRows = 256;
constexpr int kMaxBands = 2;

// The file as the renderer reads it (already flat), set up as every render wants it.
std::unique_ptr<Poppler::Document> loadRenderable(const QString& renderable)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(renderable);
    if (!document || document->isLocked())
        return nullptr;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

std::unique_ptr<Poppler::Document> openRenderable(const QString& path)
{
    std::unique_ptr<Poppler::Document> document;
    PDFDocumentLoader::openFlat(path, [&](const QString& renderable) { document = loadRenderable(renderable); });
    return document;
}

QImage onPaper(const QImage& page, const QSize& size)
{
    // Pages are transparent where nothing is drawn; a preview shows paper.
    QImage paper(size, QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    painter.end();
    return paper;
}

// What a render in progress reports through poppler's callbacks, which take plain functions.
struct RenderProgress {
    QElapsedTimer clock;
    qint64 lastShown = -1;
    QSize size;
    std::function<bool()> abandoned;
    std::function<void(const QImage&)> show;
};

RenderProgress& progressOf(const QVariant& payload)
{
    return *static_cast<RenderProgress*>(payload.value<void*>());
}

// A page as it is drawn: its size in pixels once fitted and turned, and the resolution and
// turn that draw it so.
struct PagePlacement {
    std::unique_ptr<Poppler::Page> page;
    QSize size;
    double dpi = 72;
    Poppler::Page::Rotation rotation = Poppler::Page::Rotate0;
};

std::optional<PagePlacement> placePage(const Poppler::Document& document, qint64 index, const QSize& box,
                                       int extraQuarterTurns)
{
    if (index < 0 || index >= document.numPages() || index > std::numeric_limits<int>::max())
        return std::nullopt;
    PagePlacement placement;
    placement.page = document.page(int(index));
    if (!placement.page)
        return std::nullopt;
    const int turns = ((extraQuarterTurns % 4) + 4) % 4;
    QSizeF points = placement.page->pageSizeF();
    if (turns % 2 == 1)
        points.transpose();
    placement.size = PDFPageRenderer::fittedSize(points, box);
    if (placement.size.isEmpty())
        return std::nullopt;
    placement.dpi = 72.0 * std::min(placement.size.width() / points.width(), placement.size.height() / points.height());
    placement.rotation = Poppler::Page::Rotation(turns);
    return placement;
}

// The renderer fills the page with the paper colour first; opaque paper leaves every pixel
// opaque, so the pixels may be read as RGB32 as they stand. False when they cannot.
bool readAsOpaque(const Poppler::Document& document, QImage& picture, const QSize& size)
{
    if (document.paperColor().alpha() != 255 || picture.size() != size)
        return false;
    const QImage::Format format = picture.format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    else
        picture.convertTo(QImage::Format_RGB32);
    return !picture.isNull();
}

// The page fitted into `box`; `progress` (if any) sees it drawn and may stop it. `opaque` asks
// for Format_RGB32 pixels as the renderer painted them over the document's opaque paper, without
// the copy onto paper that previews make.
std::optional<QImage> renderPage(const Poppler::Document& document, qint64 index, const QSize& box,
                                 int extraQuarterTurns, RenderProgress* progress, bool opaque = false)
{
    std::optional<PagePlacement> placed = placePage(document, index, box, extraQuarterTurns);
    if (!placed)
        return std::nullopt;
    const std::unique_ptr<Poppler::Page>& page = placed->page;
    const QSize size = placed->size;
    const double dpi = placed->dpi;
    const auto rotation = placed->rotation;
    QImage picture;
    if (progress) {
        progress->size = size;
        progress->clock.start();
        picture = page->renderToImage(
            dpi, dpi, 0, 0, size.width(), size.height(), rotation,
            [](const QImage& partial, const QVariant& payload) {
                RenderProgress& state = progressOf(payload);
                state.lastShown = state.clock.elapsed();
                state.show(onPaper(partial, state.size));
            },
            [](const QVariant& payload) {
                const RenderProgress& state = progressOf(payload);
                const qint64 now = state.clock.elapsed();
                return state.lastShown < 0 ? now >= kFirstPartialMs : now - state.lastShown >= kPartialIntervalMs;
            },
            [](const QVariant& payload) { return progressOf(payload).abandoned(); },
            QVariant::fromValue(static_cast<void*>(progress)));
        if (progress->abandoned())
            return std::nullopt;
    } else {
        picture = page->renderToImage(dpi, dpi, 0, 0, size.width(), size.height(), rotation);
    }
    if (picture.isNull())
        return std::nullopt;
    if (opaque && readAsOpaque(document, picture, size))
        return picture;
    return onPaper(picture, size);
}

// The page of the flat file `renderable` as renderPage draws it opaque, drawn in bands of rows
// side by side, each band by a document of its own (a document serves one thread at a time). A
// page of tens of thousands of strokes is then ready in a fraction of the time; every band
// reads the whole page but draws only its rows, which come out as the whole page's would.
std::optional<QImage> renderInBands(const QString& renderable, qint64 index, const QSize& box, int extraQuarterTurns)
{
    const std::unique_ptr<Poppler::Document> document = loadRenderable(renderable);
    if (!document)
        return std::nullopt;
    const std::optional<PagePlacement> placed = placePage(*document, index, box, extraQuarterTurns);
    if (!placed)
        return std::nullopt;
    const QSize size = placed->size;
    const int bands =
        std::clamp(size.height() / kMinBandRows, 1, std::clamp(QThread::idealThreadCount(), 1, kMaxBands));
    if (bands == 1 || document->paperColor().alpha() != 255)
        return renderPage(*document, index, box, extraQuarterTurns, nullptr, true);
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    // Rows are written through the pointer taken here: bits() detaches, which no band may do.
    uchar* const pixels = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    std::atomic<bool> failed = false;
    const auto drawBand = [&](int band) {
        const int top = int(qint64(size.height()) * band / bands);
        const int rows = int(qint64(size.height()) * (band + 1) / bands) - top;
        // The first band uses the document already open; the others open their own.
        std::unique_ptr<Poppler::Document> own = band == 0 ? nullptr : loadRenderable(renderable);
        const Poppler::Document* reader = band == 0 ? document.get() : own.get();
        const std::optional<PagePlacement> page =
            reader ? placePage(*reader, index, box, extraQuarterTurns) : std::nullopt;
        QImage part;
        if (page && page->size == size)
            part = page->page->renderToImage(page->dpi, page->dpi, 0, top, size.width(), rows, page->rotation);
        if (part.isNull() || !readAsOpaque(*reader, part, QSize(size.width(), rows))) {
            failed = true;
            return;
        }
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels + (top + y) * stride, part.constScanLine(y), size_t(size.width()) * 4);
    };
    {
        // A pool of the call's own: the bands start at once however busy the shared pool is.
        QThreadPool pool;
        pool.setMaxThreadCount(bands - 1);
        for (int band = 1; band < bands; ++band)
            pool.start([&drawBand, band] { drawBand(band); });
        drawBand(0);
        pool.waitForDone();
    }
    if (failed) // a band the renderer would not draw (a second open refused, say): the page whole
        return renderPage(*document, index, box, extraQuarterTurns, nullptr, true);
    return picture;
}

} // namespace

std::unique_ptr<PDFRenderableDocument> PDFRenderableDocument::open(const QString& path)
{
    std::unique_ptr<Poppler::Document> document = openRenderable(path);
    if (!document)
        return nullptr;
    return std::unique_ptr<PDFRenderableDocument>(new PDFRenderableDocument(std::move(document)));
}

PDFRenderableDocument::PDFRenderableDocument(std::unique_ptr<Poppler::Document> document)
    : m_document(std::move(document))
{
}

PDFRenderableDocument::~PDFRenderableDocument() = default;

qint64 PDFRenderableDocument::pageCount() const
{
    return std::max(0, m_document->numPages());
}

std::optional<QSizeF> PDFRenderableDocument::pageSize(qint64 index) const
{
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    const std::unique_ptr<Poppler::Page> page = m_document->page(int(index));
    if (!page)
        return std::nullopt;
    return page->pageSizeF();
}

std::optional<QImage> PDFRenderableDocument::render(qint64 index, const QSize& box) const
{
    return renderPage(*m_document, index, box, 0, nullptr, true);
}

// The document opened once, on the renderer's one worker thread; touched only from there.
struct PDFPageRenderer::Worker {
    QThreadPool pool;
    QMutex mutex;
    QString openedPath;
    std::unique_ptr<Poppler::Document> document;
    bool opened = false;

    Worker() { pool.setMaxThreadCount(1); }
    ~Worker()
    {
        // The document goes on the thread that made it; a render under way finishes first.
        pool.clear();
        (void)QtConcurrent::run(&pool, [this] { document.reset(); });
        pool.waitForDone();
    }

    const Poppler::Document* documentFor(const QString& path)
    {
        if (!opened || openedPath != path) {
            document = openRenderable(path);
            openedPath = path;
            opened = true;
        }
        return document.get();
    }
};

PDFPageRenderer::PDFPageRenderer(const QSize& box, QObject* parent)
    : QObject(parent), m_box(box), m_worker(std::make_unique<Worker>()),
      m_wanted(std::make_shared<std::atomic<quint64>>(0)), m_alive(std::make_shared<bool>(true))
{
    m_cache.setMaxCost(kPageCacheBytes);
}

PDFPageRenderer::~PDFPageRenderer()
{
    *m_alive = false;
    m_queue.clear();
    // A render under way stops at its next check; jobs never own the worker, so it is never
    // torn down on its own thread.
    m_wanted->store(std::numeric_limits<quint64>::max());
    m_worker.reset();
}

void PDFPageRenderer::setDocument(const QString& path)
{
    ++m_generation;
    m_wanted->store(m_generation);
    m_path = path;
    m_cache.clear();
    m_partial.clear();
    m_failed.clear();
    m_inFlight.clear();
    m_queue.clear();
}

QSize PDFPageRenderer::fittedSize(const QSizeF& points, const QSize& box)
{
    if (points.width() <= 0 || points.height() <= 0 || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    return {std::max(1, int(std::lround(points.width() * scale))),
            std::max(1, int(std::lround(points.height() * scale)))};
}

std::optional<QImage> PDFPageRenderer::render(const QString& path, qint64 index, const QSize& box,
                                              int extraQuarterTurns)
{
    // The renderer's own opaque pixels: no second page-sized copy onto paper, and an encoder
    // given the picture writes three channels, not four.
    std::optional<QImage> picture;
    PDFDocumentLoader::openFlat(
        path, [&](const QString& renderable) { picture = renderInBands(renderable, index, box, extraQuarterTurns); });
    return picture;
}

std::optional<QImage> PDFPageRenderer::page(qint64 index, int extraQuarterTurns)
{
    if (m_path.isEmpty() || index < 0)
        return std::nullopt;
    const qint64 key = cacheKey(index, extraQuarterTurns);
    if (const QImage* image = m_cache.object(key))
        return *image;
    if (m_failed.contains(key))
        return std::nullopt;
    if (m_inFlight.contains(key)) {
        if (const auto partial = m_partial.constFind(key); partial != m_partial.constEnd())
            return *partial;
        return std::nullopt;
    }
    m_queue.removeIf([&](const Job& job) { return cacheKey(job.index, job.turns) == key; });
    m_queue.append({index, extraQuarterTurns});
    if (m_queue.size() > kMaxQueuedPages)
        m_queue.removeFirst();
    startNext();
    return std::nullopt;
}

bool PDFPageRenderer::hasFailed(qint64 index, int extraQuarterTurns) const
{
    return m_failed.contains(cacheKey(index, extraQuarterTurns));
}

void PDFPageRenderer::showPartial(quint64 generation, qint64 key, qint64 index, const QImage& image)
{
    if (generation != m_generation || !m_inFlight.contains(key))
        return;
    m_partial.insert(key, image);
    emit ready(index);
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
    QPointer<PDFPageRenderer> self(this);
    (void)QtConcurrent::run(&m_worker->pool, [self, alive = m_alive, wanted = m_wanted, worker = m_worker.get(),
                                              path = m_path, box = m_box, generation = m_generation, job, key] {
        std::optional<QImage> image;
        {
            QMutexLocker lock(&worker->mutex);
            RenderProgress progress;
            progress.abandoned = [&] { return wanted->load() != generation; };
            progress.show = [&](const QImage& partial) {
                QMetaObject::invokeMethod(
                    qApp,
                    [self, alive, generation, key, index = job.index, partial] {
                        if (*alive && self)
                            self->showPartial(generation, key, index, partial);
                    },
                    Qt::QueuedConnection);
            };
            if (!progress.abandoned())
                if (const Poppler::Document* document = worker->documentFor(path))
                    image = renderPage(*document, job.index, box, job.turns, &progress);
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, alive, generation, job, key, image = std::move(image)] {
                if (!*alive || !self)
                    return;
                --self->m_running;
                if (generation == self->m_generation) {
                    self->m_inFlight.remove(key);
                    self->m_partial.remove(key);
                    if (image && !image->isNull())
                        self->m_cache.insert(key, new QImage(*image), std::max<qsizetype>(1, image->sizeInBytes()));
                    else
                        self->m_failed.insert(key);
                    emit self->ready(job.index);
                }
                self->startNext();
            },
            Qt::QueuedConnection);
    });
}
