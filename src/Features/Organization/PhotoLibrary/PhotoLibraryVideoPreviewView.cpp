/*
 * Draws the video preview page and turns clicks and track drags into calls on a
 * `PhotoLibraryVideoPlaybackModel`, which holds the playback state. Control runs in a circle: a
 * widget calls the model, the model emits `changed` or `playerChanged`, and `render` reads the
 * model afresh to set what is visible. Showing the page asks for the movie; hiding or destroying
 * it drops the player. The middle button and the bottom bar fade on their own animations, started
 * from `render`, and the bar's fade also moves it through `layoutChildren`.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPreviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaPlayer.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PlayerLayerView.h"
#include "Features/Organization/PhotoLibrary/VideoPlaybackProgressHelper.h"
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/SoftShadow.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kCentralSymbol = 64;
constexpr double kCentralShadowRadius = 10;
constexpr int kBarSideMargin = 16;
constexpr int kBarBottomMargin = 20;
constexpr int kBarHeight = 48; // 8 + the 32-point track + 8
constexpr int kTrackHeight = 32;
constexpr int kDefaultAnimationMs = 200;

// A symbol in a filled circle with the symbol cut out, for names whose icon has no circle.
QImage circledSymbol(const QString& innerName, int side, const QColor& color, qreal dpr)
{
    // The buffer is sized in device pixels but painted in logical ones: at a ratio of 2 a 64-point
    // symbol gets 128 x 128 pixels.
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, side, side));
    // Half the side, centred: for 64 the inner symbol is 32 wide and starts at 16.
    const int inner = int(side * 0.5);
    // DestinationOut erases by the source's alpha, so the black of the inner symbol does not
    // matter. This has to happen in a separate image; done straight on the widget it would erase
    // what is already painted behind the button.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.drawImage(QPointF((side - inner) / 2.0, (side - inner) / 2.0),
                SymbolImage::image(innerName, QSize(inner, inner), Qt::black, dpr));
    return image;
}

// A fixed-pitch font keeps the digits equally wide, so the time labels do not jitter as they
// count. The size is kept at 1 or more because Qt rejects a pixel size of 0.
QFont timeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, int(std::lround(AppFont::scaled(12)))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QToolButton* barButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(28, 28);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Using the bar must not take keyboard focus away from whatever holds it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// A turning three-quarter arc.
class Spinner : public QWidget {
public:
    Spinner(int side, QWidget* parent) : QWidget(parent), m_animation(WidgetStyle::spinnerTurn(this))
    {
        setFixedSize(side, side);
        connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // The animation runs while the spinner is on screen and stops with it, so a hidden loading box
    // causes no repaints.
    void showEvent(QShowEvent*) override { m_animation->start(); }
    void hideEvent(QHideEvent*) override { m_animation->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The stroke scales with the widget, and the box is inset by a full stroke width so that
        // the half of the line lying outside the box is not clipped. A side of 24 gives a line of
        // about 2.7.
        const qreal line = width() / 9.0;
        const QRectF box = QRectF(rect()).adjusted(line, line, -line, -line);
        p.setPen(QPen(QColor(255, 255, 255, 60), line));
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, line, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The negated start makes the arc turn clockwise as the value grows; 270 * 16 is the
        // three-quarter span.
        p.drawArc(box, int(-m_animation->currentValue().toDouble() * 16), 270 * 16);
    }

private:
    QVariantAnimation* m_animation;
};
} // namespace

// The big play / pause / replay button; it comes and goes scaling from 0.8 and fading.
class PhotoLibraryVideoPreviewView::CentralButton : public QAbstractButton {
public:
    explicit CentralButton(QWidget* parent) : QAbstractButton(parent), m_animation(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("video-central-button"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The widget is larger than its symbol by the shadow's reach on each side, since painting
        // outside the widget would be cut off. The margin takes clicks as well.
        const int side = kCentralSymbol + 2 * int(std::ceil(SoftShadow::extent(kCentralShadowRadius)));
        setFixedSize(side, side);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_appearance = value.toDouble();
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            // The animation finishes after fading in as well as out, so the target state decides.
            // Hiding has to wait for the end of the fade, and it is what stops an invisible button
            // from taking clicks meant for the picture.
            if (!m_shown)
                hide();
        });
    }

    void setSymbol(const QString& name)
    {
        if (name == m_symbol)
            return;
        m_symbol = name;
        setProperty("symbol", name);
        update();
    }

    // Moves the button towards shown or hidden. `m_shown` is the target and `m_appearance` the
    // point reached between 0 and 1; the two disagree while a fade runs.
    void setShown(bool shown, int animationMs)
    {
        // `render` calls this again with every state change, including time reports. Without the
        // early return each call would restart a running fade.
        if (shown == m_shown)
            return;
        m_shown = shown;
        m_animation->stop();
        // With no duration, or in a window that is not on screen, the end state is applied at once
        // and no animation is left to do the hiding later.
        if (animationMs <= 0 || !window()->isVisible()) {
            m_appearance = shown ? 1.0 : 0.0;
            setVisible(shown);
            update();
            return;
        }
        // Needed for a fade-in, where the button is hidden until now; for a fade-out it changes
        // nothing.
        show();
        m_animation->setDuration(animationMs);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        // Starting from the value reached, not from 0 or 1, lets a fade turn round without a jump:
        // a fade-out interrupted at 0.4 goes back from 0.4 to 1.
        m_animation->setStartValue(m_appearance);
        m_animation->setEndValue(shown ? 1.0 : 0.0);
        m_animation->start();
    }

    // The target, not the widget's visibility: during a fade-out this is already false while the
    // button can still be seen.
    bool isShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(m_appearance);
        const QPointF centre = QRectF(rect()).center();
        // Runs from 0.8 when gone to 1 when fully there; halfway through a fade the symbol is
        // drawn at 0.9 of its size.
        const double scale = 0.8 + 0.2 * m_appearance;
        // Moving the centre to the origin, scaling and moving back makes the symbol shrink around
        // its middle instead of towards the top left corner. The drawing below can then use plain
        // widget coordinates.
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
        const QRectF symbol(centre.x() - kCentralSymbol / 2.0, centre.y() - kCentralSymbol / 2.0, kCentralSymbol,
                            kCentralSymbol);
        SoftShadow::paint(p, symbol, kCentralSymbol / 2.0, QColor(0, 0, 0, 102), kCentralShadowRadius);
        const QColor color(255, 255, 255, 224); // 88 %
        const qreal dpr = devicePixelRatioF();
        // The replay symbol is the one put together here from a disc and a cut-out arrow; the
        // other names are drawn directly.
        const QImage image = m_symbol == u"arrow.counterclockwise.circle.fill"
                                 ? circledSymbol(QStringLiteral("arrow.counterclockwise"), kCentralSymbol, color, dpr)
                                 : SymbolImage::image(m_symbol, QSize(kCentralSymbol, kCentralSymbol), color, dpr);
        p.drawImage(symbol.topLeft(), image);
    }

private:
    QVariantAnimation* m_animation;
    QString m_symbol;
    double m_appearance = 1.0;
    // Starts true, matching a new child that appears with its parent. The button is therefore
    // hidden by the first `setShown(false, ...)`, not by its constructor.
    bool m_shown = true;
};

// The rail, its filled part and the knob; a press or drag anywhere on it seeks.
class PhotoLibraryVideoPreviewView::ScrubTrack : public QWidget {
public:
    ScrubTrack(PhotoLibraryVideoPlaybackModel* model, QWidget* parent) : QWidget(parent), m_model(model)
    {
        setObjectName(QStringLiteral("video-scrub-track"));
        setFixedHeight(kTrackHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // The track's drags are its own, never a pager's swipe.
        setProperty(ZoomablePhotoLibraryAsset::kClaimsDragProperty, true);
    }

protected:
    // Reads the position from the model at paint time and keeps no copy, so the track needs an
    // `update()` whenever the model changes; `render` gives it one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool scrubbing = m_model->isScrubbing();
        const double w = width();
        const double railHeight = scrubbing ? 6 : 4;
        const double fill =
            PhotoLibraryVideoPlaybackModel::filledWidth(w, m_model->displayedTime(), m_model->duration());
        // The rail stays centred as it thickens: in the 32-point track it starts at 14 when 4 high
        // and at 13 when 6 high.
        const double y = (height() - railHeight) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 64));
        p.drawRoundedRect(QRectF(0, y, w, railHeight), railHeight / 2, railHeight / 2);
        if (fill > 0) {
            p.setBrush(PhotoReviewPage::tint());
            p.drawRoundedRect(QRectF(0, y, fill, railHeight), railHeight / 2, railHeight / 2);
        }
        const double knob = scrubbing ? PhotoLibraryVideoPlaybackModel::kScrubbingKnobDiameter
                                      : PhotoLibraryVideoPlaybackModel::kKnobDiameter;
        // The knob grows around the end of the fill. With 30 s of 120 s on a track 200 wide, the
        // fill is 50, so the 12-point knob starts at 44 and the 16-point one at 42.
        const QRectF knobRect(PhotoLibraryVideoPlaybackModel::knobOffset(fill, scrubbing), (height() - knob) / 2, knob,
                              knob);
        SoftShadow::paint(p, knobRect, knob / 2, QColor(0, 0, 0, 102), 3);
        p.setBrush(Qt::white);
        p.drawEllipse(knobRect);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons do not scrub; ignoring the press lets Qt offer it to the parent widget.
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_dragging = true;
        // The press itself already counts as a scrub, so a plain click seeks without any movement.
        // The release must follow with `handleScrubEnd` to close it.
        m_model->handleScrubChange(event->position().x(), width());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Qt keeps sending moves to the pressed widget when the pointer leaves it, so the position
        // passed on can be below 0 or beyond the width.
        if (m_dragging)
            m_model->handleScrubChange(event->position().x(), width());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing another button in the middle of a drag leaves the scrub running, and a release
        // without a left press of its own is no end of a scrub.
        if (!m_dragging || event->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        m_model->handleScrubEnd(event->position().x(), width());
    }

private:
    PhotoLibraryVideoPlaybackModel* m_model;
    bool m_dragging = false;
};

// The floating bar's surface: a dark rounded rectangle with a faint outline and a soft shadow,
// painted inside a margin that leaves the shadow room.
class PhotoLibraryVideoPreviewView::ControlsBar : public QWidget {
public:
    // Added around the surface on all four sides. `buildControlsBar` adds it to the row's margins
    // and `layoutChildren` to the widget's geometry, so the three uses have to stay in step.
    static constexpr int kShadowRoom = 16;

    explicit ControlsBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("video-controls-bar"));
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setEnabled(false); // only while fading: a plain paint otherwise
        setGraphicsEffect(fade);
    }

    // Sets the opacity of the bar together with its buttons, labels and track, from 0 to 1. At 1
    // the effect is switched off again, so the bar does not go through an offscreen buffer while
    // it merely shows.
    void setAppearance(double appearance)
    {
        // The cast relies on the constructor having installed this type of effect; putting another
        // kind on the bar would break it.
        auto* fade = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        fade->setOpacity(appearance);
        fade->setEnabled(appearance < 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF surface = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
        constexpr qreal radius = 18;
        SoftShadow::paint(p, surface, radius, QColor(0, 0, 0, 89), 10, QPointF(0, 3));
        QPainterPath shape;
        shape.addRoundedRect(surface, radius, radius);
        // Black at 68 % over a dark, thin material.
        p.fillPath(shape, QColor(30, 30, 32, 120));
        p.fillPath(shape, QColor(0, 0, 0, 173));
        p.setPen(QPen(QColor(255, 255, 255, 38), 0.5));
        p.drawPath(shape);
    }
};

// The spinner and "loading" text on a translucent rounded box.
class PhotoLibraryVideoPreviewView::LoadingBox : public QWidget {
public:
    explicit LoadingBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("video-loading"));
        auto* layout = WidgetStyle::columnLayout(this, 12, {16, 16, 16, 16});
        // 20 points enlarged by 1.2, which gives a spinner of 24.
        auto* spinner = new Spinner(int(std::lround(20 * 1.2)), this);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* text = new QLabel(AppLocalization::string(QStringLiteral("photo.video-loading")), this);
        text->setObjectName(QStringLiteral("video-loading-text"));
        text->setFont(AppFont::font(AppFont::kFootnote));
        text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 204);"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A dark, thin material: translucent gray with a faint edge.
        p.setPen(QPen(QColor(255, 255, 255, 28), 0.5));
        p.setBrush(QColor(40, 40, 44, 190));
        // Inset by half the 0.5 pen so that the outline falls fully inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    }
};

PhotoLibraryVideoPreviewView::PhotoLibraryVideoPreviewView(PhotoAsset asset, QString identifier, bool isActive,
                                                           QWidget* parent)
    : QWidget(parent), m_identifier(std::move(identifier)),
      // Made before the layer, so that it (and any player it holds) goes before the layer's sink.
      m_model(new PhotoLibraryVideoPlaybackModel(
          std::move(asset), isActive,
          [this](const QUrl& movie) -> std::unique_ptr<VideoPlayer> {
              // `m_playerLayer` is read when the factory runs, not when it is made; at that moment
              // the member is not yet set. So the factory must not be called before the
              // constructor's initialisers are done. Successive players share this one layer,
              // which is why it is cleared before the next is attached.
              m_playerLayer->clear();
              return PhotoLibraryMediaPlayer::make(movie, m_playerLayer);
          },
          this)),
      m_playerLayer(new PlayerLayerView(this)), m_barAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("photo-video-preview"));
    // Promises Qt that the page paints its whole area itself, which `paintEvent` keeps by filling
    // it with black. Leaving a part unpainted there would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Siblings made later lie on top, so the order here sets the stacking: picture layer, still,
    // loading box, middle button, bar, failure box. The button and bar must come after the layer
    // to get their clicks before it does.
    m_loadingThumbnail = new PhotoLibraryThumbnail(m_identifier, QSize(kLoadingTargetSide, kLoadingTargetSide),
                                                   PhotoImageContentMode::aspectFit, false, this);
    m_loadingThumbnail->setObjectName(QStringLiteral("video-loading-thumbnail"));
    m_loadingThumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* dim = new QGraphicsOpacityEffect(m_loadingThumbnail);
    // The still is drawn at 60 % over the page's black, which darkens it behind the spinner.
    dim->setOpacity(0.6);
    m_loadingThumbnail->setGraphicsEffect(dim);
    m_loadingBox = new LoadingBox(this);

    connect(m_playerLayer, &PlayerLayerView::tapped, m_model, &PhotoLibraryVideoPlaybackModel::handleScreenTap);
    m_centralButton = new CentralButton(this);
    connect(m_centralButton, &QAbstractButton::clicked, m_model, &PhotoLibraryVideoPlaybackModel::togglePlayPause);
    buildControlsBar();
    buildFailure();

    m_barAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_barAppearance = value.toDouble();
        // The bar's place and opacity both derive from `m_barAppearance`, so each step of the fade
        // needs a new layout.
        layoutChildren();
    });
    connect(m_barAnimation, &QVariantAnimation::finished, this, [this] {
        // Also reached after the bar has slid in, when it must stay visible.
        if (!m_barShown)
            m_bar->hide();
    });

    connect(m_model, &PhotoLibraryVideoPlaybackModel::changed, this, &PhotoLibraryVideoPreviewView::render);
    connect(m_model, &PhotoLibraryVideoPlaybackModel::playerChanged, this, &PhotoLibraryVideoPreviewView::render);
    // Applies the model's starting state, which no signal has announced. It must come last,
    // because `render` and `layoutChildren` use all the children built above.
    render();
}

PhotoLibraryVideoPreviewView::~PhotoLibraryVideoPreviewView()
{
    // The player sends frames to the layer: let it go while the layer still exists.
    disconnect(m_model, nullptr, this, nullptr);
    // `hideEvent` cannot be counted on here: once this destructor is done, the base class no
    // longer reaches the override. The signals are cut first so that the cleanup does not run
    // `render` on a page being torn down.
    m_model->cleanup();
}

void PhotoLibraryVideoPreviewView::buildControlsBar()
{
    m_bar = new ControlsBar(this);

    auto* row = new QHBoxLayout(m_bar);
    const int room = ControlsBar::kShadowRoom;
    // The vertical margins leave the track exactly its 32 points: the widget is 48 + 2 * 16 = 80
    // high, less 2 * (16 + 8) = 48.
    row->setContentsMargins(room + 16, room + 8, room + 16, room + 8);
    row->setSpacing(12);
    m_playButton = barButton(QStringLiteral("video-play-button"), m_bar);
    m_playButton->setIconSize(QSize(16, 16));
    connect(m_playButton, &QToolButton::clicked, m_model, &PhotoLibraryVideoPlaybackModel::togglePlayPause);
    row->addWidget(m_playButton);

    m_elapsedLabel = new QLabel(m_bar);
    m_elapsedLabel->setObjectName(QStringLiteral("video-elapsed"));
    m_elapsedLabel->setFont(timeFont());
    m_elapsedLabel->setMinimumWidth(40);
    m_elapsedLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_elapsedLabel->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_elapsedLabel);

    m_track = new ScrubTrack(m_model, m_bar);
    // The only item with a stretch, so the track takes the width that the buttons and labels leave
    // over.
    row->addWidget(m_track, 1);

    m_totalLabel = new QLabel(m_bar);
    m_totalLabel->setObjectName(QStringLiteral("video-total"));
    m_totalLabel->setFont(timeFont());
    m_totalLabel->setMinimumWidth(40);
    m_totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalLabel->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 204);"));
    row->addWidget(m_totalLabel);

    m_muteButton = barButton(QStringLiteral("video-mute-button"), m_bar);
    m_muteButton->setIconSize(QSize(15, 15));
    connect(m_muteButton, &QToolButton::clicked, m_model, &PhotoLibraryVideoPlaybackModel::toggleMute);
    row->addWidget(m_muteButton);
}

void PhotoLibraryVideoPreviewView::buildFailure()
{
    m_failure = WidgetStyle::namedWidget(QStringLiteral("video-failure"), this);
    auto* column = WidgetStyle::columnLayout(m_failure, 12, {16, 16, 16, 16});
    auto* symbol = new QLabel(m_failure);
    const int side = int(std::lround(AppFont::scaled(34)));
    symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(
        QStringLiteral("exclamationmark.triangle.fill"), QSize(side, side), QColor(255, 204, 0), devicePixelRatioF())));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    m_errorLabel = new QLabel(m_failure);
    m_errorLabel->setObjectName(QStringLiteral("video-error-text"));
    m_errorLabel->setFont(AppFont::font(AppFont::kSubheadline));
    m_errorLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // The message is shown literally; with automatic detection, text that looks like markup would
    // be rendered as rich text.
    m_errorLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_errorLabel);
    m_retryButton =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("photo.rescan"))), m_failure);
    m_retryButton->setObjectName(QStringLiteral("video-retry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFont(AppFont::font(AppFont::kFootnote, QFont::DemiBold));
    const QColor tint = AppTheme::teal();
    m_retryButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                " border-radius: 7px; padding: 5px 12px; }"
                                                "QPushButton:pressed { background: %2; }")
                                     .arg(tint.name(), tint.darker(120).name()));
    // Retrying takes the same path as showing the page; the box goes away once the model leaves
    // the failed phase and `render` runs.
    connect(m_retryButton, &QPushButton::clicked, m_model, &PhotoLibraryVideoPlaybackModel::loadVideo);
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
}

void PhotoLibraryVideoPreviewView::setActive(bool active)
{
    m_model->setActive(active);
}

// Brings the widgets in line with the model and can be called any number of times, since the steps
// that start fades or build icons first check for a change. It keeps no record of which signal
// caused the call.
void PhotoLibraryVideoPreviewView::render()
{
    using Phase = PhotoLibraryVideoPlaybackModel::Phase;
    const Phase phase = m_model->phase();
    const bool ready = phase == Phase::ready;
    m_playerLayer->setVisible(ready);
    m_loadingThumbnail->setVisible(phase == Phase::loading);
    m_loadingBox->setVisible(phase == Phase::loading);
    m_failure->setVisible(phase == Phase::failed);
    if (phase == Phase::failed)
        m_errorLabel->setText(m_model->loadError().value_or(QString()));

    const int animationMs = m_model->controlsAnimationMs() > 0 ? m_model->controlsAnimationMs() : 0;
    m_centralButton->setSymbol(m_model->centralButtonSymbol());
    // The button also follows `isPlaying`, which can change while the controls do not, so without
    // a duration from the model it still fades, over 200 ms. The bar gets no such fallback: a
    // duration of 0 switches it at once, and 300 gives 300 to both. Outside the ready phase both
    // vanish immediately.
    m_centralButton->setShown(ready && m_model->showsCentralButton(),
                              ready ? (animationMs > 0 ? animationMs : kDefaultAnimationMs) : 0);
    setBarShown(ready && m_model->showControls(), ready ? animationMs : 0);

    // Time reports redraw often; icons change only with the state.
    for (auto [button, symbol] :
         {std::pair{m_playButton, m_model->playButtonSymbol()}, std::pair{m_muteButton, m_model->muteButtonSymbol()}}) {
        // The property remembers which icon is set. It reads as an empty string before the first
        // call, so the first named symbol gets its icon.
        if (button->property("symbol").toString() != symbol) {
            button->setIcon(SymbolImage::icon(symbol, Qt::white));
            button->setProperty("symbol", symbol);
        }
    }
    const QString elapsed = VideoPlaybackProgressHelper::formatTime(m_model->displayedTime());
    if (m_elapsedLabel->text() != elapsed)
        m_elapsedLabel->setText(elapsed);
    const QString total = VideoPlaybackProgressHelper::formatTime(m_model->duration());
    if (m_totalLabel->text() != total)
        m_totalLabel->setText(total);
    m_track->update();
    layoutChildren();
}

// Works like the middle button's `setShown`: repeated calls with the same target leave a running
// slide alone, and a reversal starts from the position reached.
void PhotoLibraryVideoPreviewView::setBarShown(bool shown, int animationMs)
{
    if (shown == m_barShown)
        return;
    m_barShown = shown;
    m_barAnimation->stop();
    if (animationMs <= 0 || !window()->isVisible()) {
        m_barAppearance = shown ? 1.0 : 0.0;
        // Visibility goes first, then the layout puts the bar at its end position, as no animation
        // step will do it.
        m_bar->setVisible(shown);
        layoutChildren();
        return;
    }
    m_bar->show();
    m_barAnimation->setDuration(animationMs);
    m_barAnimation->setStartValue(m_barAppearance);
    m_barAnimation->setEndValue(shown ? 1.0 : 0.0);
    m_barAnimation->start();
}

// Places the children by hand, since the page has no layout of its own. It runs on a resize, on
// each `render` and on each step of the bar's slide.
void PhotoLibraryVideoPreviewView::layoutChildren()
{
    const QRect area = rect();
    m_playerLayer->setGeometry(area);
    m_loadingThumbnail->setGeometry(area);
    m_loadingBox->adjustSize();
    m_loadingBox->move(area.center() - m_loadingBox->rect().center());

    // At least 320 wide, but leaving 16 on each side of the page, and never under 120. A page of
    // 390 with a hint of 250 gives 320, a page of 300 gives 268, and a page of 100 gives 120.
    const int failureWidth = std::min(area.width() - 32, std::max(m_failure->sizeHint().width(), 320));
    m_failure->setFixedWidth(std::max(failureWidth, 120));
    // The width has to be fixed first: the error text wraps, so the height depends on it.
    m_failure->adjustSize();
    m_failure->move(area.center() - m_failure->rect().center());

    m_centralButton->move(area.center() - m_centralButton->rect().center());

    // The bar floats at the bottom; hiding slides it down while it fades.
    const int barWidth = std::max(0, area.width() - 2 * kBarSideMargin);
    // Fully hidden, the bar is moved by 48 + 20 = 68, which puts the top of its surface exactly on
    // the page's lower edge; at 0.5 it is 34 lower than normal.
    const int slide = int(std::lround((1.0 - m_barAppearance) * (kBarHeight + kBarBottomMargin)));
    const QRect bar(kBarSideMargin, area.height() - kBarBottomMargin - kBarHeight + slide, barWidth, kBarHeight);
    const int room = ControlsBar::kShadowRoom;
    // The widget is larger than the visible bar by the shadow's room. On a page of 390 x 844 the
    // surface is at (16, 776), 358 x 48, and the widget at (0, 760), 390 x 80.
    m_bar->setGeometry(bar.adjusted(-room, -room, room, room));
    m_bar->setAppearance(m_barAppearance);
}

void PhotoLibraryVideoPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PhotoLibraryVideoPreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void PhotoLibraryVideoPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They do not reload the movie, and `hideEvent` skips them too, so the two stay
    // paired: what a hide dropped, the next show asks for again.
    if (!event->spontaneous())
        m_model->loadVideo();
}

void PhotoLibraryVideoPreviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->cleanup();
}
