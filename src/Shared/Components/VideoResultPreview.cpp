/*
 * Shows a video through a stack of two pages: a placeholder from the start, and the video once its
 * media has loaded. The first show event queues createPlayer, which builds the player and connects
 * its signals; from then on the player's reports drive the state. While loading, m_playable and
 * m_unavailable are both false, and at most one of them ends up true. Giving up is final, since
 * nothing clears m_unavailable. updatePlayButton derives the button from this state and has to run
 * after each change to it.
 */
#include "Shared/Components/VideoResultPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
constexpr qreal kVideoCorner = 14;
constexpr int kControlHeight = 40;
} // namespace

VideoResultPreview::VideoResultPreview(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_placeholder(new QWidget(this)), m_playButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("video-result-preview"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = WidgetStyle::columnLayout(this, 0);
    auto* videoArea = new QWidget(this);
    m_stack = new QStackedLayout(videoArea);

    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setSpacing(6);
    auto* symbol = new QLabel(m_placeholder);
    const int side = int(AppFont::scaled(34));
    symbol->setPixmap(QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("video"), QSize(side, side), Qt::white, devicePixelRatioF())));
    symbol->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QFileInfo(path).fileName(), m_placeholder);
    name->setObjectName(QStringLiteral("video-result-name"));
    name->setFont(AppFont::font(13));
    name->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.8);"));
    name->setAlignment(Qt::AlignCenter);
    placeholderLayout->addStretch();
    placeholderLayout->addWidget(symbol);
    placeholderLayout->addWidget(name);
    placeholderLayout->addStretch();
    // The first page added becomes the current one, so the placeholder shows without being chosen.
    // The stack also moves it from this widget into videoArea.
    m_stack->addWidget(m_placeholder);
    // The stretch gives the video area what the controls leave: 220 - 40 = 180 pixels of height.
    layout->addWidget(videoArea, 1);

    auto* controls = new QWidget(this);
    controls->setFixedHeight(kControlHeight);
    auto* controlLayout = new QHBoxLayout(controls);
    controlLayout->setContentsMargins(10, 4, 10, 6);
    m_playButton->setObjectName(QStringLiteral("video-play-pause"));
    m_playButton->setFixedSize(30, 30);
    m_playButton->setIconSize(QSize(18, 18));
    m_playButton->setCursor(Qt::PointingHandCursor);
    m_playButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255, 255, 255, 0.16); border: none;"
                                               " border-radius: 15px; }"
                                               "QPushButton:disabled { background: transparent; }"));
    m_playButton->setEnabled(false);
    controlLayout->addWidget(m_playButton);
    controlLayout->addStretch();
    layout->addWidget(controls);
    connect(m_playButton, &QPushButton::clicked, this, [this] {
        if (!m_player || !m_playable)
            return;
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    updatePlayButton();
}

void VideoResultPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown; the flag keeps it to one
    // player.
    if (m_playerRequested)
        return;
    m_playerRequested = true;
    // After the first paint: starting a media backend can take a moment.
    QTimer::singleShot(0, this, &VideoResultPreview::createPlayer);
}

void VideoResultPreview::createPlayer()
{
    // A missing file ends here before any player is made, so m_player can be null while the
    // preview is unavailable.
    if (!QFileInfo(m_path).isFile()) {
        setUnavailable();
        return;
    }
    m_player = new QMediaPlayer(this);
    if (!m_player->isAvailable()) {
        setUnavailable();
        return;
    }
    // Sound only where there is somewhere to play it.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audioOutput = new QAudioOutput(this);
        m_player->setAudioOutput(m_audioOutput);
    }
    m_videoWidget = new QVideoWidget(this);
    m_videoWidget->setAspectRatioMode(Qt::KeepAspectRatio);
    // Adding a second page leaves the placeholder in front; the video page waits until the media
    // has loaded.
    m_stack->addWidget(m_videoWidget);
    m_player->setVideoOutput(m_videoWidget);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { setUnavailable(); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            // Loaded and buffered can both be reported for one file. The test of m_playable below
            // lets only the first of them switch pages and emit stateChanged, and m_unavailable
            // keeps a late report from reviving a player that has given up.
            setUnavailable();
        } else if (!m_unavailable && !m_playable
                   && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
            m_playable = true;
            m_stack->setCurrentWidget(m_videoWidget);
            updatePlayButton();
            emit stateChanged();
        } else if (status == QMediaPlayer::EndOfMedia) {
            updatePlayButton();
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoResultPreview::updatePlayButton);
    // Comes after the connections, so a status or an error reported while loading finds its
    // handler.
    m_player->setSource(QUrl::fromLocalFile(m_path));
}

void VideoResultPreview::setUnavailable()
{
    // One failure can arrive both as an error and as InvalidMedia; only the first gets past this
    // and emits stateChanged.
    if (m_unavailable)
        return;
    // Both flags change before stop(): stopping can call updatePlayButton through
    // playbackStateChanged, which must already find the video not playable.
    m_unavailable = true;
    m_playable = false;
    if (m_player)
        m_player->stop();
    m_stack->setCurrentWidget(m_placeholder);
    updatePlayButton();
    emit stateChanged();
}

void VideoResultPreview::updatePlayButton()
{
    // The constructor calls this before there is a player; null counts as not playing and gives a
    // dimmed, disabled play symbol.
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString symbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    m_playButton->setIcon(SymbolImage::icon(symbol, m_playable ? Qt::white : QColor(255, 255, 255, 90)));
    m_playButton->setAccessibleName(playing ? AppLocalization::string(QStringLiteral("result.pause-video"))
                                            : AppLocalization::string(QStringLiteral("result.play-video")));
    m_playButton->setEnabled(m_playable);
}

void VideoResultPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The black covers the controls as well as the video area, and the parent shows through
    // outside the rounded corners.
    path.addRoundedRect(QRectF(rect()), kVideoCorner, kVideoCorner);
    p.fillPath(path, Qt::black);
}
