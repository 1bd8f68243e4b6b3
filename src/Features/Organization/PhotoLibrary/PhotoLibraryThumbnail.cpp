#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnailRequestGate.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

namespace {
constexpr int kBadgeSymbol = 10;
constexpr int kThumbBadgePadding = 3;
constexpr int kBadgeInset = 4;
constexpr double kPlaceholderSymbol = 20;

} // namespace

// One load: the library it went to and the identifier of its image request. The request
// identifier arrives on the loading thread while a cancellation may come from the GUI thread
// at any time; a cancellation that comes first makes the request cancel itself once issued,
// so a thumbnail that scrolled away never keeps the library busy.
struct PhotoLibraryThumbnail::Request {
    std::shared_ptr<PhotoLibrary> library;
    std::mutex mutex;
    PhotoImageRequestID requestID = 0;
    bool cancelled = false;

    bool isCancelled()
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    // True when the load was cancelled before: the caller cancels the request at once.
    bool store(PhotoImageRequestID id)
    {
        std::lock_guard lock(mutex);
        if (cancelled)
            return true;
        requestID = id;
        return false;
    }
    // The request to cancel with the library; 0 when none was issued yet.
    PhotoImageRequestID cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        return std::exchange(requestID, 0);
    }
};

PhotoLibraryThumbnail::PhotoLibraryThumbnail(QString identifier, QSize targetSize, PhotoImageContentMode contentMode,
                                             bool showLivePhotoBadge, QWidget* parent)
    : QWidget(parent), m_identifier(std::move(identifier)), m_targetSize(targetSize), m_contentMode(contentMode),
      m_showLivePhotoBadge(showLivePhotoBadge)
{
    setObjectName(QStringLiteral("photo-library-thumbnail"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

PhotoLibraryThumbnail::~PhotoLibraryThumbnail()
{
    cancelLoading();
}

void PhotoLibraryThumbnail::setIdentifier(QString identifier)
{
    if (identifier == m_identifier)
        return;
    cancelLoading();
    m_identifier = std::move(identifier);
    // The flag belongs to the asset: a widget reused for another asset must not keep it.
    m_isLivePhoto = false;
    m_loadedIdentifier.reset();
    update();
    if (isVisible())
        startLoading();
}

void PhotoLibraryThumbnail::setContentMode(PhotoImageContentMode contentMode)
{
    m_contentMode = contentMode;
    update();
}

void PhotoLibraryThumbnail::setShowLivePhotoBadge(bool show)
{
    m_showLivePhotoBadge = show;
    update();
}

QSize PhotoLibraryThumbnail::sizeHint() const
{
    return QSize(80, 80);
}

void PhotoLibraryThumbnail::startLoading()
{
    cancelLoading();
    const quint64 generation = ++m_generation;
    auto request = std::make_shared<Request>();
    request->library = PhotoLibrary::shared();
    m_request = request;

    // The library answers on any thread: results go to the GUI thread through the
    // application object, and reach this widget only if it still exists.
    const QPointer<PhotoLibraryThumbnail> self(this);
    const auto post = [self](std::function<void(PhotoLibraryThumbnail*)> apply) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, apply] {
                    if (self)
                        apply(self.data());
                },
                Qt::QueuedConnection);
    };

    // Looking the asset up reads the library's index, so it stays off the GUI thread.
    QThreadPool::globalInstance()->start(
        [request, post, generation, identifier = m_identifier, size = m_targetSize, mode = m_contentMode] {
            if (request->isCancelled())
                return;
            const QList<PhotoAsset> assets = request->library->fetchAssets(QStringList{identifier});
            if (assets.isEmpty()) {
                post([generation](PhotoLibraryThumbnail* t) { t->finishLoading(generation, QImage()); });
                return;
            }
            const PhotoAsset& asset = assets.first();
            if (asset.isLivePhoto())
                post([generation](PhotoLibraryThumbnail* t) { t->markLivePhoto(generation); });

            PhotoImageRequestOptions options;
            options.deliveryMode = PhotoImageDeliveryMode::highQualityFormat;
            options.resizeMode = PhotoImageResizeMode::fast;
            options.networkAccessAllowed = true;
            auto gate = std::make_shared<PhotoLibraryThumbnailRequestGate>();
            const PhotoImageRequestID id = request->library->requestImage(
                asset, size, mode, options, [gate, post, generation](const PhotoImageResult& result) {
                    if (!gate->shouldResume(result))
                        return;
                    const QImage image = result.image;
                    post([generation, image](PhotoLibraryThumbnail* t) { t->finishLoading(generation, image); });
                });
            if (request->store(id))
                request->library->cancelImageRequest(id);
        });
}

void PhotoLibraryThumbnail::cancelLoading()
{
    if (!m_request)
        return;
    ++m_generation;
    const std::shared_ptr<Request> request = std::exchange(m_request, nullptr);
    if (const PhotoImageRequestID id = request->cancel())
        request->library->cancelImageRequest(id);
}

void PhotoLibraryThumbnail::finishLoading(quint64 generation, const QImage& image)
{
    if (generation != m_generation)
        return;
    m_request.reset();
    m_loadedIdentifier = m_identifier;
    m_image = image;
    update();
    emit loadFinished();
}

void PhotoLibraryThumbnail::markLivePhoto(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_isLivePhoto = true;
    update();
}

void PhotoLibraryThumbnail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_request && m_loadedIdentifier != m_identifier)
        startLoading();
}

void PhotoLibraryThumbnail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    cancelLoading();
}

void PhotoLibraryThumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());

    if (!m_image.isNull()) {
        const Qt::AspectRatioMode aspect =
            m_contentMode == PhotoImageContentMode::aspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        const QSizeF drawn = QSizeF(m_image.size()).scaled(bounds.size(), aspect);
        const QRectF target(bounds.center().x() - drawn.width() / 2, bounds.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        // A filled image is cropped by the widget's bounds.
        p.setClipRect(bounds);
        p.drawImage(target, m_image);
        p.setClipping(false);
    } else {
        p.fillRect(bounds, PhotoReviewPage::tint(0.12));
        const qreal shortSide = std::min(bounds.width(), bounds.height());
        const int side = int(std::min(AppFont::scaled(kPlaceholderSymbol), shortSide * 0.6));
        if (side > 0) {
            const QRectF symbol(bounds.center().x() - side / 2.0, bounds.center().y() - side / 2.0, side, side);
            p.drawImage(symbol, SymbolImage::image(QStringLiteral("photo"), QSize(side, side), PhotoReviewPage::tint(),
                                                   devicePixelRatioF()));
        }
    }

    if (isBadgeShown()) {
        const qreal diameter = kBadgeSymbol + 2 * kThumbBadgePadding;
        const QRectF circle(kBadgeInset, kBadgeInset, diameter, diameter);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 153));
        p.drawEllipse(circle);
        const QRectF symbol =
            circle.adjusted(kThumbBadgePadding, kThumbBadgePadding, -kThumbBadgePadding, -kThumbBadgePadding);
        p.drawImage(symbol, SymbolImage::image(QStringLiteral("livephoto"), QSize(kBadgeSymbol, kBadgeSymbol),
                                               Qt::white, devicePixelRatioF()));
    }
}
