/*
 * Shows a still that a short movie plays over, driven by two counters: m_playbackTrigger, raised
 * by deliveries and clicks, and m_lastTrigger, the value last acted on. Showing the page requests
 * the Live Photo; its answer is passed to the GUI thread, where receiveLivePhoto stores it, hides
 * the zoomable still and raises the trigger. updatePlayback is the single gate before startMovie
 * and needs a Live Photo, an active page and a trigger not yet used. The player is made at the
 * first start and then reused, while stopMovie returns the page to the painted still.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryLivePhotoPreviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaPlayer.h"
#include "Features/Organization/PhotoLibrary/PlayerLayerView.h"
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/SoftShadow.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <cmath>

namespace {
constexpr int kBadgeMargin = 16;
// Largest distance between press and release that still counts as a click rather than a drag.
constexpr double kLiveTapSlop = 8;

// The "LIVE" capsule: symbol and text on a translucent capsule with a soft shadow.
class LiveBadge : public QPushButton {
public:
    explicit LiveBadge(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("live-photo-badge"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFlat(true);
        m_text = AppLocalization::string(QStringLiteral("LIVE"));
        setAccessibleName(m_text);
        QFont font = AppFont::font(AppFont::kCaption, QFont::Bold);
        setFont(font);
        const QFontMetrics metrics(font);
        m_symbolSide = metrics.height();
        // With a font height of 16 and a text 30 wide, the capsule is 10 + 16 + 4 + 30 + 10 = 70
        // by 5 + 16 + 5 = 26, and the widget 82 by 38 with the shadow room on each side.
        const int w = 10 + m_symbolSide + 4 + metrics.horizontalAdvance(m_text) + 10;
        const int h = 5 + std::max(m_symbolSide, metrics.height()) + 5;
        setFixedSize(w + 2 * kShadowRoom, h + 2 * kShadowRoom);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A widget cannot paint outside its own rectangle, so the capsule is inset to leave the
        // shadow a ring to fall in.
        const QRectF capsule = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
        const qreal r = capsule.height() / 2;
        SoftShadow::paint(p, capsule, r, QColor(0, 0, 0, 77), 4);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? QColor(60, 60, 64, 200) : QColor(40, 40, 44, 150));
        p.drawRoundedRect(capsule, r, r);
        const QRectF symbol(capsule.left() + 10, capsule.center().y() - m_symbolSide / 2.0, m_symbolSide, m_symbolSide);
        p.drawImage(symbol.topLeft(), SymbolImage::image(QStringLiteral("livephoto"), QSize(m_symbolSide, m_symbolSide),
                                                         Qt::white, devicePixelRatioF()));
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(QRectF(symbol.right() + 4, capsule.top(), capsule.right() - symbol.right() - 4, capsule.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    static constexpr int kShadowRoom = 6;
    QString m_text;
    int m_symbolSide = 12;
};
} // namespace

// The still is built from the member m_identifier because the parameter has been moved from by
// then. This relies on m_identifier being declared before m_still in the class, as members are
// initialized in declaration order.
PhotoLibraryLivePhotoPreviewView::PhotoLibraryLivePhotoPreviewView(PhotoAsset asset, QString identifier, bool isActive,
                                                                   QWidget* parent)
    : QWidget(parent), m_asset(std::move(asset)), m_identifier(std::move(identifier)), m_isActive(isActive),
      m_still(new ZoomablePhotoLibraryAsset(m_identifier, this)), m_movieLayer(new PlayerLayerView(this)),
      m_badge(new LiveBadge(this))
{
    setObjectName(QStringLiteral("photo-live-preview"));
    // paintEvent fills the whole page with black, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The movie's frames cover the still once they come; until then the still shows through.
    m_movieLayer->setBackground(Qt::transparent);
    m_movieLayer->setObjectName(QStringLiteral("live-photo-movie"));
    m_movieLayer->hide();
    connect(m_movieLayer, &PlayerLayerView::tapped, this, &PhotoLibraryLivePhotoPreviewView::requestPlayback);
    connect(m_badge, &QPushButton::clicked, this, &PhotoLibraryLivePhotoPreviewView::requestPlayback);
    m_badge->raise();
}

PhotoLibraryLivePhotoPreviewView::~PhotoLibraryLivePhotoPreviewView()
{
    // The player and the movie layer are both children, deleted later by the base class. Detaching
    // here means the player no longer holds the layer's sink while they go down.
    if (m_player)
        m_player->setVideoSink(nullptr);
}

// Leaving the page stops the movie but keeps the counters. With both at 1, coming back plays
// nothing; if a delivery raised the trigger to 2 in the meantime, coming back plays the movie.
void PhotoLibraryLivePhotoPreviewView::setActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    if (!active)
        stopMovie();
    updatePlayback();
}

void PhotoLibraryLivePhotoPreviewView::loadLivePhoto()
{
    // The handler runs on any thread; an answer that finds the page gone is dropped. A
    // request is never cancelled: a late answer still shows and plays its Live Photo.
    QPointer<PhotoLibraryLivePhotoPreviewView> self(this);
    PhotoLibrary::shared()->requestLivePhoto(m_asset, QSize(kTargetSide, kTargetSide),
                                             [self](const std::optional<PhotoLivePhoto>& livePhoto) {
                                                 // Queued on the application object rather than on
                                                 // the page, which may already be gone. The pointer
                                                 // is then tested on the GUI thread, so the page
                                                 // cannot be deleted between the test and the call.
                                                 QMetaObject::invokeMethod(
                                                     QCoreApplication::instance(),
                                                     [self, livePhoto] {
                                                         if (self)
                                                             self->receiveLivePhoto(livePhoto);
                                                     },
                                                     Qt::QueuedConnection);
                                             });
}

void PhotoLibraryLivePhotoPreviewView::receiveLivePhoto(const std::optional<PhotoLivePhoto>& livePhoto)
{
    if (!livePhoto)
        return;
    // The page asks again each time it is shown, so an earlier movie may still be running when
    // another delivery replaces its data.
    stopMovie();
    m_livePhoto = livePhoto;
    // Once the Live Photo is here it replaces the zoomable still.
    m_still->hide();
    // Raised even when the page is not active, so the movie is owed and starts once
    // setActive(true) comes.
    ++m_playbackTrigger;
    update();
    emit livePhotoLoaded();
    updatePlayback();
}

void PhotoLibraryLivePhotoPreviewView::requestPlayback()
{
    ++m_playbackTrigger;
    updatePlayback();
}

// Several raised triggers collapse into one start: three badge presses before the delivery leave
// the trigger at 4 and the last one at 0, and the single start sets both to 4.
void PhotoLibraryLivePhotoPreviewView::updatePlayback()
{
    if (!m_livePhoto || !m_isActive || m_lastTrigger == m_playbackTrigger)
        return;
    // Marked as used before the start is tried, so a start that fails is not repeated until the
    // next click or delivery.
    m_lastTrigger = m_playbackTrigger;
    startMovie();
}

void PhotoLibraryLivePhotoPreviewView::startMovie()
{
    // Must come before the player is constructed, since making one without a backend stops the
    // program.
    if (!PhotoLibraryMediaPlayer::backendAvailable())
        return; // the still stays
    if (!m_player) {
        // Muted: no audio output at all.
        m_player = new QMediaPlayer(this);
        if (!m_player->isAvailable())
            return;
        m_player->setVideoSink(m_movieLayer->videoSink());
        // Queued, so stopMovie does not call back into the player from within the player's own
        // signal.
        connect(
            m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                    stopMovie();
            },
            Qt::QueuedConnection);
        connect(m_player, &QMediaPlayer::errorOccurred, this, &PhotoLibraryLivePhotoPreviewView::stopMovie,
                Qt::QueuedConnection);
    }
    // An unavailable player is kept in m_player, so later starts skip the block above and have to
    // be turned away here.
    if (!m_player->isAvailable())
        return;
    ++m_playbackStarts;
    m_playingMovie = true;
    m_movieLayer->clear();
    m_movieLayer->show();
    // The layer and the badge overlap; raising the badge keeps it visible and clickable during the
    // movie.
    m_badge->raise();
    // A replay of the same movie keeps the loaded source and only rewinds it.
    if (m_player->source() != m_livePhoto->movieUrl)
        m_player->setSource(m_livePhoto->movieUrl);
    else
        m_player->setPosition(0);
    m_player->play();
}

// Reached from deactivation, hiding, a new delivery and the player's end or error reports, so it
// has to work without a player and when called twice in a row.
void PhotoLibraryLivePhotoPreviewView::stopMovie()
{
    if (m_player && m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
    m_playingMovie = false;
    m_movieLayer->hide();
    m_movieLayer->clear();
}

void PhotoLibraryLivePhotoPreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Before a delivery the page paints only black, behind the zoomable still.
    if (!m_livePhoto || m_livePhoto->still.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the whole still and centers it: 4000 by 3000 in an 800 by 800 page becomes 800 by 600
    // with its top at 100.
    const QSizeF fitted = QSizeF(m_livePhoto->still.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                m_livePhoto->still);
}

void PhotoLibraryLivePhotoPreviewView::layoutChildren()
{
    m_still->setGeometry(rect());
    m_movieLayer->setGeometry(rect());
    // The 6 must match LiveBadge's kShadowRoom: the widget goes to 10, which puts the visible
    // capsule at 16.
    m_badge->move(kBadgeMargin - 6, kBadgeMargin - 6); // the badge's shadow room sits outside the margin
}

void PhotoLibraryLivePhotoPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PhotoLibraryLivePhotoPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a window being restored; they cause
    // no new request.
    if (!event->spontaneous())
        loadLivePhoto();
}

void PhotoLibraryLivePhotoPreviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Likewise, only hiding done by the application stops the movie.
    if (!event->spontaneous())
        stopMovie();
}

void PhotoLibraryLivePhotoPreviewView::mousePressEvent(QMouseEvent* event)
{
    // Without a Live Photo there is nothing to play, so the press is passed on to the parent
    // widget.
    if (event->button() != Qt::LeftButton || !m_livePhoto) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position();
}

void PhotoLibraryLivePhotoPreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const QPointF moved = event->position() - m_pressPosition;
    // A move of 6 by 5 is about 7.8 and plays; 6 by 6 is about 8.5 and counts as a drag.
    if (std::hypot(moved.x(), moved.y()) <= kLiveTapSlop)
        requestPlayback();
}
