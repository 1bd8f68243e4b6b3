/*
 * Shows an image file as a button and keeps its picture sharp enough for the widget's current
 * size. Showing, resizing and a new path lead to requestDecode, which rounds the needed pixel size
 * up to a step and starts a background decode only when that exceeds what was asked before. The
 * result handler drops stale or smaller pictures, hides the widget when decoding fails, and
 * otherwise passes the picture to the child preview. The generation counter ties a result to the
 * path it was asked for.
 */
#include "Shared/Components/TappableImagePreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ImageZoomPreviewScreen.h"

#include <QFileInfo>
#include <QFuture>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {
// Decodes are asked in steps so that small resizes reuse the picture they have.
constexpr int kDecodeStep = 128;
// A filled picture may reach past the widget; decode a little larger to keep it sharp.
constexpr double kFillOversize = 1.5;
constexpr int kBadgePadding = 8;

// The expand badge: a white symbol on a dark translucent circle.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent)
    {
        // Presses on the badge must reach the button beneath it; the preview child gets the same
        // attribute for this reason.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int symbol = int(std::lround(AppFont::scaled(12)));
        // Padding goes on both sides: a 12 px symbol gives a circle of 12 + 2 * 8 = 28 px.
        // paintEvent subtracts it again to recover the symbol size.
        const int side = symbol + 2 * kBadgePadding;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.55)));
        p.drawEllipse(QRectF(rect()));
        const int symbol = width() - 2 * kBadgePadding;
        p.drawImage(QRectF(kBadgePadding, kBadgePadding, symbol, symbol),
                    SymbolImage::image(QStringLiteral("arrow.up.left.and.arrow.down.right"), QSize(symbol, symbol),
                                       Qt::white, devicePixelRatioF()));
    }
};
} // namespace

TappableImagePreview::TappableImagePreview(const QString& path, ContentMode contentMode, QWidget* parent)
    : QAbstractButton(parent),
      m_preview(new ResultImagePreview(QImage(), QFileInfo(path).suffix().toLower() == u"png", contentMode, this)),
      m_badge(new Badge(this))
{
    setObjectName(QStringLiteral("tappable-image-preview"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(AppLocalization::string(QStringLiteral("result.open-preview")));
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_path = path;
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_unavailable)
            ImageZoomPreviewScreen::present(this, m_path);
    });
}

void TappableImagePreview::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Decodes still running carry the old number and are dropped on arrival. This must change
    // before requestDecode captures it.
    ++m_generation;
    m_requestedDimension = 0;
    m_appliedDimension = 0;
    m_complete = false;
    m_loaded = false;
    m_unavailable = false;
    m_preview->setImage(QImage());
    m_preview->setUsesTransparencyBackdrop(QFileInfo(path).suffix().toLower() == u"png");
    // A failed decode hid the widget, so a new path has to bring it back. If this already asks for
    // a decode through showEvent, the call below finds the same size requested and returns.
    setVisible(true);
    requestDecode();
}

QSize TappableImagePreview::sizeHint() const
{
    return QSize(84, 84);
}

void TappableImagePreview::paintEvent(QPaintEvent*)
{
    // The children draw everything; focus is shown by the platform focus frame.
}

void TappableImagePreview::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    layoutChildren();
    // A hidden widget need not decode for each size it passes through; showEvent asks once it
    // appears.
    if (isVisible())
        requestDecode();
}

void TappableImagePreview::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    layoutChildren();
    requestDecode();
}

void TappableImagePreview::layoutChildren()
{
    m_preview->setGeometry(rect());
    m_badge->move(width() - m_badge->width() - kBadgePadding, height() - m_badge->height() - kBadgePadding);
    m_badge->raise();
}

void TappableImagePreview::requestDecode()
{
    if (m_unavailable || m_path.isEmpty() || width() <= 0 || height() <= 0)
        return;
    const double oversize = contentMode() == ContentMode::Fill ? kFillOversize : 1.0;
    const double wanted = std::max(width(), height()) * devicePixelRatioF() * oversize;
    // Sizes are in device pixels. 300 × 200 at ratio 2 needs 600, rounded up to 640; in Fill mode
    // it needs 900, rounded up to 1024.
    const int dimension = int(std::ceil(wanted / kDecodeStep)) * kDecodeStep;
    // Only growth past the largest request starts a new decode; a shrinking widget keeps its
    // picture.
    if (dimension <= m_requestedDimension || (m_complete && m_loaded))
        return;
    m_requestedDimension = dimension;
    const quint64 generation = m_generation;
    const QString path = m_path;
    const qreal dpr = devicePixelRatioF();
    deliverResult(QtConcurrent::run(
                      [path, dimension] { return SharedImageProcessingContext::downsampledImage(path, dimension); }),
                  this, [this, generation, dimension, dpr](const std::optional<QImage>& image) {
                      // A smaller decode that finishes after a larger one must not replace it.
                      if (generation != m_generation || dimension < m_appliedDimension)
                          return;
                      if (!image || image->isNull()) {
                          // The flag also stops further decodes and presses until setPath clears
                          // it.
                          m_unavailable = true;
                          hide();
                          emit unavailable();
                          return;
                      }
                      m_appliedDimension = dimension;
                      QImage picture = *image;
                      picture.setDevicePixelRatio(dpr);
                      // A longest side below the one asked means the file has no more pixels: 500
                      // returned for 640 makes larger requests pointless.
                      m_complete = std::max(picture.width(), picture.height()) < dimension;
                      m_preview->setImage(picture);
                      // loaded() is emitted once per path; sharper pictures that follow replace
                      // the first without a signal.
                      if (!m_loaded) {
                          m_loaded = true;
                          emit loaded();
                      }
                  });
}
