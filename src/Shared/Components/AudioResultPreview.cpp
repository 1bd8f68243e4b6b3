/*
 * Shows a sound file's duration beside a waveform symbol. The constructor builds the row with an
 * empty text and starts reading the duration on a worker thread; the result comes back to the
 * widget, which fills in the text, marks itself loaded and emits loaded(). Until then
 * summaryText() is empty.
 */
#include "Shared/Components/AudioResultPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Platform/Media/MediaInfo.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

AudioResultPreview::AudioResultPreview(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("audio-result-preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = WidgetStyle::rowLayout(this, 8, {12, 12, 12, 12});
    auto* icon = new QLabel(this);
    const int side = int(std::lround(AppFont::scaled(17)));
    // Drawn at the device pixel ratio known at construction, so the symbol is sharp on dense
    // screens.
    icon->setPixmap(QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("waveform"), QSize(side, side), AppTheme::teal(), devicePixelRatioF())));
    m_text->setObjectName(QStringLiteral("audio-result-summary"));
    m_text->setFont(AppFont::font(17));
    // Keeps the row's height while the duration is read.
    m_text->setMinimumHeight(m_text->fontMetrics().height());
    layout->addWidget(icon);
    layout->addWidget(m_text, 1);

    // The worker captures its own copy of the path and not the widget, so it touches no GUI state
    // from its thread.
    deliverResult(QtConcurrent::run([path] { return MediaInfo::durationSeconds(path); }), this,
                  [this](std::optional<double> seconds) {
                      m_text->setText(AppLocalization::format(QStringLiteral("result.audio-summary.format"),
                                                              {durationText(seconds)}));
                      // The text and the flag are set before the signal, so a slot of loaded()
                      // finds both up to date.
                      m_loaded = true;
                      emit loaded();
                  });
}

QString AudioResultPreview::summaryText() const
{
    return m_text->text();
}

QString AudioResultPreview::durationText(std::optional<double> seconds)
{
    // The finite check keeps NaN and infinity out of the number format.
    if (seconds && std::isfinite(*seconds))
        return AppLocalization::format(QStringLiteral("result.audio-duration.format"), {*seconds});
    return AppLocalization::string(QStringLiteral("result.audio-duration-unknown"));
}

void AudioResultPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // 255 * 0.7 is cut to an alpha of 178, so the background shows through the white a little.
    p.setBrush(QColor(255, 255, 255, int(255 * 0.7)));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}
