/*
 * Draws a tinted, rounded row with a warning symbol beside a message, and shows it only for a
 * partial import. Feedback from the constructor or setFeedback is stored and passed to render,
 * which sets text, colours, accessible name and visibility together. The symbol takes its size
 * from the text label's font, so it is drawn after that font is set, and once more at each show.
 */
#include "Shared/Components/MediaImportFeedbackBanner.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kFeedbackPadding = 12;
constexpr int kFeedbackSpacing = 6;
constexpr qreal kFeedbackCorner = 14;
constexpr double kFeedbackFootnote = 13;
} // namespace

MediaImportFeedbackBanner::MediaImportFeedbackBanner(const MediaImportFeedback& feedback, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("media-import-banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = WidgetStyle::rowLayout(this, kFeedbackSpacing,
                                       {kFeedbackPadding, kFeedbackPadding, kFeedbackPadding, kFeedbackPadding});
    m_symbol->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    // Comes last because render writes to both labels and measures the text label's font.
    setFeedback(feedback);
}

bool MediaImportFeedbackBanner::isPartial(const MediaImportFeedback& feedback)
{
    // With 5 items requested, 3 imported is partial, while 0 or 5 imported is not. A request count
    // of zero never is.
    return feedback.requestedCount > 0 && feedback.importedCount > 0
           && feedback.importedCount < feedback.requestedCount;
}

void MediaImportFeedbackBanner::setFeedback(const MediaImportFeedback& feedback)
{
    m_feedback = feedback;
    render();
}

QString MediaImportFeedbackBanner::text() const
{
    return m_text->text();
}

void MediaImportFeedbackBanner::render()
{
    const bool partial = isPartial(m_feedback);
    // Empty unless partial, so neither text() nor the accessible name keeps the warning of an
    // earlier import.
    const QString message = partial ? m_feedback.message().value_or(QString()) : QString();
    const QFont font = AppFont::font(kFeedbackFootnote, QFont::Medium);
    const QColor ink = AppTheme::mutedInk();
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_text->setPalette(palette);
    m_text->setText(message);
    // Has to follow setFont above, since the symbol's side is read from that font's metrics.
    drawSymbol();
    setAccessibleName(message);
    // A row of its own page: never shown as a window of its own.
    if (!partial)
        hide();
    else if (parentWidget())
        show();
}

void MediaImportFeedbackBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor orange = AppTheme::systemOrange();
    orange.setAlphaF(0.1f);
    p.setBrush(orange);
    p.drawRoundedRect(QRectF(rect()), kFeedbackCorner, kFeedbackCorner);
}

void MediaImportFeedbackBanner::drawSymbol()
{
    // One line of text high, so the symbol matches the message's font size.
    const int side = m_text->fontMetrics().height();
    m_symbol->setFixedSize(side, side);
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol = QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("exclamationmark.circle"), QSize(side, side), AppTheme::mutedInk(), ratio));
    // Lets Qt lay the pixmap out in logical units: at a ratio of 2, two pixels cover one unit.
    symbol.setDevicePixelRatio(ratio);
    m_symbol->setPixmap(symbol);
}

void MediaImportFeedbackBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Drawn again for the pixel ratio of the screen it is shown on.
    drawSymbol();
}
