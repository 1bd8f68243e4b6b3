/*
 * Shows one page of a PDF with the watermark and signature laid over it, and lets the user drag
 * the signature. New inputs, page changes and finished page pictures all end in render(), which
 * brings the picture, the navigation and the loading bar up to date and asks the page area to
 * repaint; the area's paint event then calls back into paintArea(). A drag does not move anything
 * here by itself: it emits placementChanged, and the signature is drawn from the placement in the
 * inputs. Painting and mouse handling take their rectangles from the same methods, so they agree
 * on where things are.
 */
#include "Features/Documents/PDFWatermarkLivePreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Features/Documents/PDFStampGeometry.h"
#include "Features/Documents/PDFStampService.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// The page area: paints the sheet and its marks, and takes the signature's drag.
class PDFWatermarkPreviewArea : public QWidget {
public:
    explicit PDFWatermarkPreviewArea(PDFWatermarkLivePreview* preview) : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("pdf-watermark-preview-page"));
        setAccessibleName(AppLocalization::string(QStringLiteral("实时效果预览")));
        setFixedHeight(440);
        // Without tracking, move events arrive only while a button is held.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_preview->paintArea(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A drag can begin only with the left button on the signature block, its badge included.
        // Pressing another button in mid-drag clears the flag and so ends the drag.
        m_pressed = event->button() == Qt::LeftButton && m_preview->showsSignature()
                    && m_preview->signatureBlockRect().contains(event->position());
        m_dragging = false;
        m_pressPoint = event->position();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed)
            return;
        // The pointer must travel 10 units from the press before a drag starts, so a plain click
        // leaves the placement alone. Once started, the smallest move counts, even back near the
        // press point.
        if (!m_dragging && QLineF(m_pressPoint, event->position()).length() < 10)
            return;
        m_dragging = true;
        const QRectF sheet = m_preview->sheetRect();
        const QSizeF signature = m_preview->signatureSize(sheet.size());
        // The pointer is handed over relative to the sheet's corner, because the placement is kept
        // as fractions of the page and not of the widget. Each move emits a new placement.
        emit m_preview->placementChanged(
            PDFStampGeometry::draggedPlacement(event->position() - sheet.topLeft(), sheet.size(), signature));
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressed = false;
        m_dragging = false;
    }

private:
    // The parent widget, which owns this area.
    PDFWatermarkLivePreview* m_preview;
    // In the area's coordinates, as are sheetRect() and signatureBlockRect().
    QPointF m_pressPoint;
    bool m_pressed = false;
    bool m_dragging = false;
};

namespace {

// The button carries an icon alone, so the translated name is the only text for screen readers and
// doubles as the tooltip. `accessibleKey` is the key of that text, `name` the object name.
QPushButton* livePreviewChevron(const QString& symbol, const QString& accessibleKey, const QString& name,
                                QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(SymbolImage::icon(symbol, AppTheme::teal()));
    button->setFlat(true);
    button->setAccessibleName(AppLocalization::string(accessibleKey));
    button->setToolTip(button->accessibleName());
    return button;
}

QColor livePreviewDocumentsBlue(double opacity = 1.0)
{
    return AppTheme::srgb(0.18, 0.48, 0.96, opacity);
}

} // namespace

// Builds the header row and the page area. Child widgets are owned through their Qt parents. The
// final render() sets the first visibility and enabled states, so it must come after all the
// widgets it touches exist.
PDFWatermarkLivePreview::PDFWatermarkLivePreview(QWidget* parent)
    : QWidget(parent), m_renderer(new PDFPageRenderer(QSize(1000, 1000), this))
{
    setObjectName(QStringLiteral("pdf-watermark-preview"));
    auto* column = WidgetStyle::columnLayout(this, 12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    const QString badgeText = AppLocalization::string(QStringLiteral("实时效果预览"));
    auto* badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("pdf-watermark-preview-badge"));
    // The label holds rich text, so the translated caption is escaped to keep characters such as <
    // and & from being read as markup.
    badge->setText(QStringLiteral("<img src=\"%1\" width=\"12\" height=\"12\">&nbsp;%2")
                       .arg(SymbolImage::resourcePath(QStringLiteral("eye.fill")), badgeText.toHtmlEscaped()));
    badge->setFont(AppFont::font(AppFont::kCaption, QFont::Bold));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 4px 10px; }")
                             .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.12)));
    badge->setAccessibleName(badgeText);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(badge);
    header->addStretch(1);

    m_navigation = new QWidget(this);
    auto* navigation = WidgetStyle::rowLayout(m_navigation, 6);
    m_previous = livePreviewChevron(QStringLiteral("chevron.left"), QStringLiteral("上一页"),
                                    QStringLiteral("pdf-watermark-preview-previous"), m_navigation);
    // The page is read at the time of the click; showPage() itself turns down an index outside the
    // document, so no check is needed here.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_currentPage - 1); });
    m_pageLabel =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), m_navigation);
    m_pageLabel->setObjectName(QStringLiteral("pdf-watermark-preview-page-label"));
    m_next = livePreviewChevron(QStringLiteral("chevron.right"), QStringLiteral("下一页"),
                                QStringLiteral("pdf-watermark-preview-next"), m_navigation);
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_currentPage + 1); });
    const QString jumpText = AppLocalization::string(QStringLiteral("跳到签名页"));
    m_jump = new QPushButton(ButtonText::escaped(jumpText), m_navigation);
    m_jump->setObjectName(QStringLiteral("pdf-watermark-preview-jump"));
    m_jump->setAccessibleName(jumpText);
    m_jump->setFont(AppFont::font(AppFont::kCaption2, QFont::Medium));
    m_jump->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px; "
                                         "padding: 3px 6px; }")
                              .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.1)));
    // The signature page is the last one, index totalPages() - 1.
    connect(m_jump, &QPushButton::clicked, this, [this] { showPage(totalPages() - 1); });
    navigation->addWidget(m_previous);
    navigation->addWidget(m_pageLabel);
    navigation->addWidget(m_next);
    navigation->addWidget(m_jump);
    header->addWidget(m_navigation);
    column->addLayout(header);

    m_area = new PDFWatermarkPreviewArea(this);
    auto* areaLayout = new QVBoxLayout(m_area);
    m_loading = new QProgressBar(m_area);
    m_loading->setObjectName(QStringLiteral("pdf-watermark-preview-loading"));
    m_loading->setAccessibleName(AppLocalization::string(QStringLiteral("实时效果预览")));
    // An empty range makes the bar a busy indicator, since no progress figure is available for a
    // page.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedWidth(120);
    areaLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    column->addWidget(m_area);

    connect(m_renderer, &PDFPageRenderer::ready, this, &PDFWatermarkLivePreview::pageReady);
    render();
}

PDFWatermarkLivePreview::~PDFWatermarkLivePreview() = default;

void PDFWatermarkLivePreview::setInputs(const Inputs& inputs)
{
    // A changed path or page count counts as a new document; other changes, such as colour or
    // opacity, just redraw and leave the renderer alone.
    const bool newDocument = inputs.url != m_inputs.url || inputs.pageCount != m_inputs.pageCount;
    m_inputs = inputs;
    if (newDocument) {
        // With no pages the renderer gets an empty path. The current page is adjusted before
        // render() runs, which asks for the picture of that page.
        m_renderer->setDocument(m_inputs.pageCount > 0 ? m_inputs.url : QString());
        m_currentPage = PDFStampGeometry::pageAfterReload(m_currentPage, m_inputs.pageCount);
    }
    render();
}

void PDFWatermarkLivePreview::showPage(qint64 index)
{
    // The last valid index is totalPages() - 1, so an empty document accepts none. Asking for the
    // page already shown does nothing.
    if (index < 0 || index >= totalPages() || index == m_currentPage)
        return;
    m_currentPage = index;
    render();
}

void PDFWatermarkLivePreview::pageReady(qint64 index)
{
    // A picture that arrives after the user has moved to another page changes nothing on screen.
    if (index == m_currentPage)
        render();
}

std::optional<QImage> PDFWatermarkLivePreview::currentPicture() const
{
    if (m_inputs.pageCount <= 0)
        return std::nullopt;
    return m_renderer->page(m_currentPage);
}

bool PDFWatermarkLivePreview::isLoading() const
{
    // Loading means that the document has pages and the current one has neither a picture nor a
    // recorded failure. A failed page therefore stops the loading bar.
    return m_inputs.pageCount > 0 && !m_renderer->page(m_currentPage) && !m_renderer->hasFailed(m_currentPage);
}

bool PDFWatermarkLivePreview::isUnavailable() const
{
    // Tests the picture kept on screen and not the current page's own, so a failed page that still
    // shows an earlier picture does not count as unavailable.
    return !m_shownPicture && !isLoading();
}

bool PDFWatermarkLivePreview::showsWatermark() const
{
    return PDFStampGeometry::showsWatermark(m_inputs.watermark, m_inputs.repeatsWatermarkOnEveryPage, m_currentPage);
}

bool PDFWatermarkLivePreview::showsSignature() const
{
    // paintSignature() reads the image without checking it, so this test must pass first. The
    // `true` stands for the presence of a signature, already settled on the line above.
    return m_inputs.signature && !m_inputs.signature->isNull()
           && PDFStampGeometry::showsSignature(true, m_inputs.signatureOnLastPageOnly, m_currentPage, totalPages());
}

void PDFWatermarkLivePreview::render()
{
    // The picture of the page shown; a page that cannot be rendered keeps the earlier picture.
    if (const std::optional<QImage> picture = currentPicture()) {
        m_shownPicture = picture;
        // Width over height, 0.707 for a picture of 707 x 1000. The divisor is at least 1, so a
        // picture of no height cannot divide by zero. The ratio stays as it was while another page
        // loads.
        m_aspectRatio = picture->width() / std::max(1.0, double(picture->height()));
    } else if (isLoading()) {
        // Dropped while the new page loads, so that the marks are not shown over the wrong page.
        m_shownPicture.reset();
    }
    const qint64 total = totalPages();
    m_navigation->setVisible(total > 1);
    m_previous->setEnabled(m_currentPage > 0);
    m_next->setEnabled(m_currentPage + 1 < total);
    // Pages count from 0 inside and from 1 in the label: index 2 of 5 reads as page 3 / 5.
    m_pageLabel->setText(
        AppLocalization::format(QStringLiteral("pdf-organizer.select-page.format"), {m_currentPage + 1})
        + QStringLiteral(" / ") + QString::number(total));
    // The button sits inside m_navigation, so a document of one page hides it whatever this
    // decides.
    m_jump->setVisible(PDFStampGeometry::offersSignaturePageJump(
        m_inputs.signature.has_value(), m_inputs.signatureOnLastPageOnly, m_currentPage, total));
    m_loading->setVisible(!m_shownPicture && isLoading());
    // Only schedules the repaint; paintArea() runs later from the area's paint event and sees the
    // state set above.
    m_area->update();
}

// The sheet centred in the area, in the area's coordinates: a 300 x 420 sheet in a 700 x 440 area
// starts at (200, 10).
QRectF PDFWatermarkLivePreview::sheetRect() const
{
    const QSizeF area = m_area->size();
    const QSizeF sheet = PDFStampGeometry::previewSheetSize(area, m_aspectRatio);
    return QRectF(QPointF((area.width() - sheet.width()) / 2, (area.height() - sheet.height()) / 2), sheet);
}

QSizeF PDFWatermarkLivePreview::signatureSize(const QSizeF& sheet) const
{
    if (!m_inputs.signature)
        return {};
    // Uses the size in device-independent pixels, so a 400 x 200 image with a pixel ratio of 2
    // counts as 200 x 100.
    return PDFStampGeometry::previewSignatureSize(sheet, m_inputs.signature->deviceIndependentSize());
}

namespace {
// Used both for the hit area and for painting; the two must stay in step, or the block would not
// react where it is drawn.
constexpr double kLivePreviewBadgeGap = 2;
constexpr double kLivePreviewBadgeHeight = 12;
} // namespace

// The block is the image with the badge below it, and the centre is that of the whole block. A 100
// x 40 image gives a block of 100 x 54, which places the image 7 above the centre line. The width
// is at least 40, so a narrow signature can still be grabbed.
QRectF PDFWatermarkLivePreview::signatureBlockRect() const
{
    const QRectF sheet = sheetRect();
    const QSizeF image = signatureSize(sheet.size());
    const QSizeF block(std::max(image.width(), 40.0), image.height() + kLivePreviewBadgeGap + kLivePreviewBadgeHeight);
    const QPointF centre =
        sheet.topLeft() + PDFStampGeometry::previewSignatureCenter(sheet.size(), m_inputs.signaturePlacement);
    return QRectF(centre - QPointF(block.width() / 2, block.height() / 2), block);
}

void PDFWatermarkLivePreview::paintArea(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a unit inwards, so that the 1-wide outline falls inside the widget instead of being cut
    // at its edge.
    const QRectF area = QRectF(m_area->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(livePreviewDocumentsBlue(0.15), 1));
    painter.setBrush(QColor(60, 60, 67, int(0.08 * 255)));
    painter.drawRoundedRect(area, 18, 18);
    if (!m_shownPicture) {
        // While the page loads only the background is painted, since the loading bar is a child
        // widget on top. The message appears once no picture is expected.
        if (!isLoading()) {
            const QRectF message = area.adjusted(20, 0, -20, 0);
            const QImage symbol = SymbolImage::image(QStringLiteral("doc.badge.triangleshaped.exclamationmark"),
                                                     QSize(40, 40), AppTheme::mutedInk(), m_area->devicePixelRatioF());
            // The symbol takes the space from 44 to 4 above the middle, and the text starts 6
            // below it, so they do not overlap.
            painter.drawImage(QRectF(message.center().x() - 20, message.center().y() - 44, 40, 40), symbol);
            painter.setPen(AppTheme::mutedInk());
            painter.setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
            painter.drawText(QRectF(message.left(), message.center().y() + 6, message.width(), 40),
                             Qt::AlignHCenter | Qt::TextWordWrap,
                             AppLocalization::string(QStringLiteral("无法加载 PDF 页面")));
        }
        return;
    }
    const QRectF sheet = sheetRect();
    // Paper: a soft shadow 3 below, white, a hairline outline.
    painter.setPen(Qt::NoPen);
    // Three faint layers, the largest first, each 1 smaller on every side. Where they overlap the
    // shade adds up, which makes the shadow fade outwards.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(sheet.translated(0, 3).adjusted(-i, -i, i, i), 6 + i, 6 + i);
    }
    QPainterPath paper;
    paper.addRoundedRect(sheet, 6, 6);
    painter.fillPath(paper, Qt::white);
    painter.save();
    // Holds the page picture and the watermark within the rounded corners. It is set before the
    // translation because the path is in the area's coordinates.
    painter.setClipPath(paper);
    painter.drawImage(sheet, *m_shownPicture);
    // From here the sheet's corner is (0, 0), which is the origin paintWatermark() counts on.
    painter.translate(sheet.topLeft());
    if (showsWatermark())
        paintWatermark(painter, sheet.size());
    painter.restore();
    // Drawn after the restore, so the clip does not cut off the outer half of the line and the
    // page picture does not cover it.
    painter.setPen(QPen(QColor(0, 0, 0, int(0.08 * 255)), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(paper);
    // Painted last, so the signature lies above the watermark and the outline. It has a plain
    // rectangular clip, and a block near the edge is cut off at the sheet.
    if (showsSignature()) {
        painter.save();
        painter.translate(sheet.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), sheet.size()));
        paintSignature(painter, sheet.size());
        painter.restore();
    }
}

// Expects the painter's origin at the sheet's corner. The layout is done here, in view units,
// instead of through PDFStampService::drawWatermark; only the font choice and the colours are
// shared with it.
void PDFWatermarkLivePreview::paintWatermark(QPainter& painter, const QSizeF& sheet) const
{
    const QString text = m_inputs.watermark.trimmed();
    const double size = PDFStampGeometry::previewFontSize(m_inputs.watermarkSize, sheet);
    QColor color = PDFWatermarkColors::color(m_inputs.watermarkColor);
    // A value that is not finite becomes 0 before clamping, because clamping would let NaN
    // through.
    color.setAlphaF(
        float(std::clamp(std::isfinite(m_inputs.watermarkOpacity) ? m_inputs.watermarkOpacity : 0.0, 0.0, 1.0)));
    painter.save();
    painter.setPen(color);
    if (m_inputs.watermarkPosition == PDFWatermarkPosition::Tile) {
        // Tiles use a smaller font with a floor of 8: a size of 40 gives 26, and a size of 10
        // would give 6.5 and is raised to 8.
        const QFont font = PDFStampService::watermarkFont(std::max(8.0, 0.65 * size), m_area);
        painter.setFont(font);
        const QSizeF text1 = QFontMetricsF(font, m_area).size(Qt::TextSingleLine, text);
        const double gapX = std::max(20.0, 0.15 * sheet.width());
        const double gapY = std::max(16.0, 0.12 * sheet.height());
        // Three columns with two gaps and four rows with three. On a 300 x 420 sheet the gaps are
        // 45 and 50.4; text of 80 x 20 makes a block of 330 x 231.2.
        const QSizeF block(3 * text1.width() + 2 * gapX, 4 * text1.height() + 3 * gapY);
        // Negative when the block is larger than the sheet, -15 across for the block of 330 on
        // 300. The overhang is then equal on both sides and cut by the clip set in paintArea().
        const QPointF origin((sheet.width() - block.width()) / 2, (sheet.height() - block.height()) / 2);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QPointF centre = origin
                                       + QPointF(column * (text1.width() + gapX) + text1.width() / 2,
                                                 row * (text1.height() + gapY) + text1.height() / 2);
                painter.save();
                // Each copy turns about its own centre, 30 degrees counter-clockwise, so the grid
                // itself stays level. The first centre in the example is (25, 104.4).
                painter.translate(centre);
                painter.rotate(-30);
                painter.drawText(QRectF(QPointF(-text1.width() / 2, -text1.height() / 2), text1),
                                 Qt::AlignCenter | Qt::TextSingleLine, text);
                painter.restore();
            }
        }
        // Pairs with the save above the branch, as this path leaves early.
        painter.restore();
        return;
    }
    const QFont font = PDFStampService::watermarkFont(size, m_area);
    painter.setFont(font);
    const QFontMetricsF metrics(font, m_area);
    const double twoLines = 2 * metrics.lineSpacing();
    if (m_inputs.watermarkPosition == PDFWatermarkPosition::Center) {
        // Measured in a box so tall that only the width limits the text, which gives the full
        // height after wrapping. Breaking anywhere lets a long run without spaces wrap too.
        const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, sheet.width(), 1e6),
                                                    Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        // At most two lines are shown. With a line spacing of 30, text that wraps to a height of
        // 150 gets a box of 60, while a single line keeps its own height and so stays centred.
        const double height = std::min(wrapped.height(), twoLines);
        const QRectF box(-sheet.width() / 2, -height / 2, sheet.width(), height);
        // The origin moves to the middle of the sheet before the turn, which is why the box is
        // given around (0, 0). The text then rises from left to right at 45 degrees.
        painter.translate(sheet.width() / 2, sheet.height() / 2);
        painter.rotate(-45);
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    } else {
        const double margin = PDFStampGeometry::previewCornerMargin(sheet);
        const bool topLeft = m_inputs.watermarkPosition == PDFWatermarkPosition::TopLeft;
        // Both corners use a box two lines tall across the sheet between the margins. With a
        // margin of 15 and two lines of 60 on a 300 x 420 sheet, the lower box starts at y 345 and
        // is 270 wide.
        const QRectF box(margin, topLeft ? margin : sheet.height() - margin - twoLines, sheet.width() - 2 * margin,
                         twoLines);
        painter.setClipRect(box);
        painter.drawText(box,
                         (topLeft ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignBottom) | Qt::TextWordWrap
                             | Qt::TextWrapAnywhere,
                         text);
    }
    painter.restore();
}

// Call only when showsSignature() holds, since the image is read without a check. The dashed frame
// and the badge are drag hints of the preview; PDFStampService::drawSignature draws the image
// alone.
void PDFWatermarkLivePreview::paintSignature(QPainter& painter, const QSizeF& sheet) const
{
    const QSizeF image = signatureSize(sheet);
    const QPointF centre = PDFStampGeometry::previewSignatureCenter(sheet, m_inputs.signaturePlacement);
    const double blockHeight = image.height() + kLivePreviewBadgeGap + kLivePreviewBadgeHeight;
    // Starts at the top of the block from signatureBlockRect(): with the centre at y 300 and an
    // image 40 high, the image runs from 273 to 313 and the badge from 315 to 327.
    const QRectF imageRect(centre.x() - image.width() / 2, centre.y() - blockHeight / 2, image.width(), image.height());
    painter.drawImage(imageRect, *m_inputs.signature);
    QPen dashed(AppTheme::teal(), 1.5);
    dashed.setColor(QColor(AppTheme::teal().red(), AppTheme::teal().green(), AppTheme::teal().blue(), int(0.8 * 255)));
    // Qt counts dash lengths in pen widths, so dividing by the width of 1.5 gives dashes of 4 and
    // gaps of 3.
    dashed.setDashPattern({4 / 1.5, 3 / 1.5});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen width, so the stroke stays within the image's bounds.
    painter.drawRoundedRect(imageRect.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);

    const QString text = AppLocalization::string(QStringLiteral("可拖动"));
    const QFont font = AppFont::font(8, QFont::Medium);
    const double textWidth = QFontMetricsF(font, m_area).horizontalAdvance(text);
    // Padding 4, icon 7, gap 2, the text, padding 4: text 24 wide gives a badge of 41. The text
    // below starts at 13, the sum of the first three, so these numbers must change together.
    const double badgeWidth = 4 + 7 + 2 + textWidth + 4;
    const QRectF badge(centre.x() - badgeWidth / 2, imageRect.bottom() + kLivePreviewBadgeGap, badgeWidth,
                       kLivePreviewBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        QColor(AppTheme::teal().red(), AppTheme::teal().green(), AppTheme::teal().blue(), int(0.85 * 255)));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    // The icon is rendered for the screen's pixel ratio, so it stays sharp at this small size.
    painter.drawImage(QRectF(badge.left() + 4, badge.center().y() - 3.5, 7, 7),
                      SymbolImage::image(QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), QSize(7, 7),
                                         Qt::white, m_area->devicePixelRatioF()));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRectF(badge.left() + 13, badge.top(), textWidth + 2, badge.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
}
