/*
 * Builds a preview tile for one file in a single pass: the constructor picks the preview from the
 * file, then lays a badge over it and a size label below. The preview can change once more, when
 * an image reports that it cannot be shown and the placeholder takes its place. The badge stands
 * outside the frame's layout, so an event filter on the frame moves it whenever the frame's size
 * or layout changes.
 */
#include "Features/Conversion/ConversionOutputTile.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Features/Conversion/ImageConversionSummaries.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>

ConversionOutputTile::ConversionOutputTile(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_frame(new QWidget(this))
{
    setObjectName(QStringLiteral("conversion-output-tile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_frame->setObjectName(QStringLiteral("conversion-output-frame"));
    m_frame->setFixedHeight(kPreviewHeight);
    m_frame->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    // The badge text is tested first, so a PDF never reaches the image check; a file that is
    // neither gets the placeholder.
    const ImageConversionResultSummary summary{path};
    if (summary.formatBadge() == u"PDF") {
        m_kind = PreviewKind::Pdf;
        auto* pdf = new PDFPreview(path, QPdfView::PageMode::MultiPage, m_frame);
        pdf->setObjectName(QStringLiteral("conversion-output-pdf"));
        m_preview = pdf;
        frameLayout->addWidget(pdf);
    } else if (ImageFileRenderer::uprightPixelSize(path)) {
        m_kind = PreviewKind::Image;
        auto* image = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fill, m_frame);
        image->setObjectName(QStringLiteral("conversion-output-image"));
        image->setCornerRadius(12);
        // Alpha 178 of 255 is about 0.7, the same translucent white as the placeholder's
        // background, so a fallback keeps the tile's look.
        image->setBackground(QColor(255, 255, 255, 178));
        // A header that reads but pixels that do not: fall back to the symbol.
        connect(image, &TappableImagePreview::unavailable, this, &ConversionOutputTile::showPlaceholder);
        m_preview = image;
        frameLayout->addWidget(image);
    } else {
        showPlaceholder();
    }

    m_badge = WidgetStyle::textLabel(summary.formatBadge(), AppFont::font(AppFont::kCaption2, QFont::Bold), Qt::white,
                                     m_frame);
    m_badge->setObjectName(QStringLiteral("conversion-output-badge"));
    m_badge->setContentsMargins(6, 4, 6, 4);
    m_badge->setAttribute(Qt::WA_StyledBackground);
    m_badge->adjustSize();
    // The radius is half the badge's height, which rounds its ends fully: a height of 20 gives 10.
    // The style goes on after the first sizing, and the badge is sized again because a style sheet
    // can change its size hint.
    m_badge->setStyleSheet(QStringLiteral("#conversion-output-badge { background: %1; border-radius: %2px; }")
                               .arg(WidgetStyle::rgba(AppTheme::teal()))
                               .arg(m_badge->sizeHint().height() / 2));
    m_badge->adjustSize();

    m_size =
        WidgetStyle::textLabel(summary.fileSizeText(), AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), this);
    m_size->setObjectName(QStringLiteral("conversion-output-size"));
    column->addWidget(m_size);
    setAccessibleName(QFileInfo(path).fileName());
}

QString ConversionOutputTile::badgeText() const
{
    return m_badge->text();
}

QString ConversionOutputTile::sizeText() const
{
    return m_size->text();
}

void ConversionOutputTile::showPlaceholder()
{
    // The kind already starts as Placeholder, so it cannot tell alone whether one was built; the
    // preview pointer must be set too. This lets the constructor's call through and stops a
    // repeated signal from building a second placeholder.
    if (m_preview && m_kind == PreviewKind::Placeholder)
        return;
    // Deletion waits for the event loop because the call may come from this preview's own signal,
    // and the sender must outlive its emission.
    if (m_preview)
        m_preview->deleteLater();
    m_kind = PreviewKind::Placeholder;
    auto* placeholder = new QWidget(m_frame);
    placeholder->setObjectName(QStringLiteral("conversion-output-placeholder"));
    placeholder->setAttribute(Qt::WA_StyledBackground);
    placeholder->setStyleSheet(
        QStringLiteral("#conversion-output-placeholder { background: rgba(255,255,255,0.7); border-radius: 12px; }"));
    auto* centre = new QVBoxLayout(placeholder);
    centre->addWidget(WidgetStyle::symbolLabel(QStringLiteral("photo"), 28, AppTheme::mutedInk(), placeholder), 0,
                      Qt::AlignCenter);
    m_preview = placeholder;
    m_frame->layout()->addWidget(placeholder);
    // A new child is stacked above its older siblings and would cover the badge. During
    // construction the badge does not exist yet, hence the check.
    if (m_badge)
        m_badge->raise();
}

bool ConversionOutputTile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeBadge();
    // The event is passed on, not consumed, so the frame still handles its own resize and layout.
    return QWidget::eventFilter(watched, event);
}

void ConversionOutputTile::placeBadge()
{
    // Keeps a gap of 6 pixels to the top and right edges: a frame 200 wide with a badge 40 wide
    // puts its left edge at 154.
    m_badge->move(m_frame->width() - m_badge->width() - 6, 6);
    m_badge->raise();
}
