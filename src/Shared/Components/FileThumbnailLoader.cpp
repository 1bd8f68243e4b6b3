/*
 * Serves thumbnails of PDF and image files from a cache and renders missing ones on a thread pool.
 * thumbnail() answers at once, with a cached image or with nothing after queueing a job.
 * startNext() gives jobs to the workers, and each result returns as a queued call on the
 * application's thread, which updates the cache or the failed set, emits ready() and starts the
 * next job. The bookkeeping takes no locks, so thumbnail() must be called on that same thread.
 */
#include "Shared/Components/FileThumbnailLoader.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/PDFPageRenderer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kMaxQueued = 64;
// The cache counts its cost in bytes: at 4 bytes a pixel, 192 images of 256 by 256 fit.
constexpr qsizetype kCacheBytes = 48 * 1024 * 1024;

QThreadPool& thumbnailPool()
{
    // One pool serves all loaders and is never deleted. It uses half the ideal thread count but at
    // least two: 8 gives 4, and 2 still gives 2.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        // Renders still running when the application object goes must end before the PDF
        // and image libraries' own globals are torn down.
        qAddPostRoutine([] {
            // Dropping the jobs that haven't started leaves only the running ones to wait for.
            thumbnailPool().clear();
            thumbnailPool().waitForDone();
        });
        return p;
    }();
    return *pool;
}

QString extensionOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

bool isImageExtension(const QString& extension)
{
    static const QSet<QString> images = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
                                         QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("tif"),
                                         QStringLiteral("tiff")};
    return images.contains(extension);
}

std::optional<QImage> renderPdfFirstPage(const QString& path)
{
    const int side = FileThumbnailLoader::kMaxPixelSize;
    return PDFPageRenderer::render(path, 0, QSize(side, side));
}

} // namespace

FileThumbnailLoader::FileThumbnailLoader(QObject* parent) : QObject(parent), m_alive(std::make_shared<bool>(true))
{
    m_cache.setMaxCost(kCacheBytes);
}

FileThumbnailLoader::~FileThumbnailLoader()
{
    // Running decodes finish on their own; their results are dropped.
    *m_alive = false;
}

bool FileThumbnailLoader::hasThumbnail(const QString& path)
{
    const QString extension = extensionOf(path);
    return extension == u"pdf" || isImageExtension(extension);
}

// Size and modification time are part of the key, so an edited file misses its old entry, cached
// or failed, and is rendered afresh. The key is empty for a folder or a file that doesn't exist.
QString FileThumbnailLoader::cacheKey(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return path + u'|' + QString::number(info.size()) + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Runs on a worker thread, so it must stay static and keep away from the loader's members.
std::optional<QImage> FileThumbnailLoader::render(const QString& path)
{
    const QString extension = extensionOf(path);
    if (extension == u"pdf")
        return renderPdfFirstPage(path);
    if (isImageExtension(extension))
        return SharedImageProcessingContext::downsampledImage(path, kMaxPixelSize);
    return std::nullopt;
}

std::optional<QImage> FileThumbnailLoader::thumbnail(const QString& path)
{
    if (!hasThumbnail(path))
        return std::nullopt;
    const QString key = cacheKey(path);
    if (key.isEmpty())
        return std::nullopt;
    if (const QImage* image = m_cache.object(key))
        return *image;
    // A failed file isn't tried again until its key changes, and one being rendered needs no
    // second job.
    if (m_failed.contains(key) || m_inFlight.contains(key))
        return std::nullopt;
    // Newest request first; drop the oldest when the list has scrolled far past them.
    m_queue.removeIf([&](const Job& job) { return job.key == key; });
    // startNext() takes from the end, so the front holds the oldest request. A 65th entry pushes
    // that one out; it isn't marked as failed, so asking again queues it anew.
    m_queue.append({path, key});
    if (m_queue.size() > kMaxQueued)
        m_queue.removeFirst();
    startNext();
    return std::nullopt;
}

void FileThumbnailLoader::startNext()
{
    // Jobs beyond the thread count wait in m_queue rather than in the pool, where a newer request
    // could no longer overtake them.
    while (m_running < thumbnailPool().maxThreadCount() && !m_queue.isEmpty()) {
        const Job job = m_queue.takeLast();
        m_inFlight.insert(job.key);
        ++m_running;
        QPointer<FileThumbnailLoader> self(this);
        std::shared_ptr<bool> alive = m_alive;
        (void)QtConcurrent::run(&thumbnailPool(), [self, alive, job] {
            std::optional<QImage> image = render(job.path);
            // The worker itself never touches the loader; it posts to the application object,
            // which doesn't depend on the loader still being there.
            QMetaObject::invokeMethod(
                qApp,
                [self, alive, job, image = std::move(image)] {
                    if (!*alive || !self)
                        return;
                    self->m_inFlight.remove(job.key);
                    // Freed before ready() is emitted, so a slot that calls thumbnail() can start
                    // another job straight away.
                    --self->m_running;
                    if (image && !image->isNull())
                        self->m_cache.insert(job.key, new QImage(*image), std::max<qsizetype>(1, image->sizeInBytes()));
                    else
                        self->m_failed.insert(job.key);
                    // Sent for failures too. It carries only the path, so a receiver calls
                    // thumbnail() again to get the image.
                    Q_EMIT self->ready(job.path);
                    self->startNext();
                },
                Qt::QueuedConnection);
        });
    }
}
