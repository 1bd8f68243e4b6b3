/*
 * Compares a source picture with its compressed copy in one frame split by a draggable divider,
 * above two cards with each file's bytes and pixels. A reload empties the frame, rebuilds the
 * cards and decodes both files on a worker thread; the decoded pair is accepted only if no newer
 * reload has begun meanwhile. The frame paints the compressed picture everywhere and the source
 * over it, clipped to the left of the split, so both go through the same cover scaling. Dragging
 * changes only the split position, which loading another pair leaves alone.
 */
#include "Features/Conversion/ImageComparisonSlider.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Conversion/ComparisonSliderGeometry.h"
#include "Features/Conversion/ImageConversionSummaries.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kComparisonHeight = 220;
// Used by both the clip and the outline, which would part at the corners if their radii differed.
constexpr qreal kComparisonCorner = 14;

// The picture scaled to cover `frame` and centred on it, as an aspect-fill frame draws it.
QRectF coverRect(const QSize& image, const QRectF& frame)
{
    // An empty size would divide by zero below.
    if (image.isEmpty())
        return frame;
    // The larger ratio wins, so no side falls short of the frame. A 400 × 300 picture in a 600 ×
    // 220 frame has ratios 1.5 and 0.73; at 1.5 it becomes 600 × 450 and sticks out 115 above and
    // below, which the painter's clip cuts off.
    const double scale = std::max(frame.width() / image.width(), frame.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    return QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

// ---------------------------------------------------------------- ImageComparisonArea

ImageComparisonArea::ImageComparisonArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("comparison-area"));
    setFixedHeight(kComparisonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(AppLocalization::string(QStringLiteral("压缩画质对比 (左右滑动对比细节)")));
}

// Two null images bring the busy mark back. The split position is not touched, so the divider
// keeps its place across pairs.
void ImageComparisonArea::setImages(const QImage& original, const QImage& compressed)
{
    m_original = original;
    m_compressed = compressed;
    update();
}

void ImageComparisonArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    QPainterPath clip;
    clip.addRoundedRect(frame, kComparisonCorner, kComparisonCorner);
    // Holds for everything up to setClipping(false), so pictures that overflow the frame still get
    // rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(frame, QColor(0, 0, 0, 10));
    const double w = frame.width(), h = frame.height();
    if (!hasImages()) {
        // Busy mark: a quarter arc in the middle.
        painter.setPen(QPen(AppTheme::mutedInk(), 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc
        // starts at twelve and sweeps 270 degrees, leaving the top right quarter open.
        painter.drawArc(QRectF(w / 2 - 12, h / 2 - 12, 24, 24), 90 * 16, 270 * 16);
    } else {
        painter.drawImage(coverRect(m_compressed.size(), frame), m_compressed);
        // The narrower clip must be undone before the divider and handle are drawn, or their right
        // halves would be cut away.
        painter.save();
        // Intersecting keeps the rounded clip in force; replacing it would square the left
        // corners. With a split of 0.25 in a 600 wide frame the source covers the left 150.
        painter.setClipRect(QRectF(0, 0, std::max(0.0, w * m_splitPosition), h), Qt::IntersectClip);
        painter.drawImage(coverRect(m_original.size(), frame), m_original);
        painter.restore();

        using namespace ComparisonSliderGeometry;
        const double x = dividerX(w, m_splitPosition);
        // The wider strip comes first and the narrower one overlaps it, so the shadow is darker
        // next to the divider and fades outwards.
        for (int i = 2; i >= 1; --i)
            painter.fillRect(QRectF(x - i, 0, dividerWidth + 2 * i, h), QColor(0, 0, 0, 25));
        painter.fillRect(QRectF(x, 0, dividerWidth, h), Qt::white);
        const QPointF centre(handleCenterX(w, m_splitPosition), h * 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 50));
        // The handle's shadow: 2 larger in radius and 1 lower than the white disc painted over it.
        painter.drawEllipse(centre + QPointF(0, 1), handleDiameter / 2 + 2, handleDiameter / 2 + 2);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, handleDiameter / 2, handleDiameter / 2);
        // Rendered for the screen's pixel ratio but drawn into 12 × 12 logical units, which keeps
        // it sharp on dense displays.
        const QImage arrows = SymbolImage::image(QStringLiteral("arrow.left.and.right"), QSize(12, 12), AppTheme::ink(),
                                                 devicePixelRatioF());
        painter.drawImage(QRectF(centre - QPointF(6, 6), QSizeF(12, 12)), arrows);
    }
    painter.setClipping(false);
    painter.setPen(
        QPen(QColor::fromRgbF(AppTheme::ink().redF(), AppTheme::ink().greenF(), AppTheme::ink().blueF(), 0.1), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 is centred on its path, so the half unit inset keeps the whole stroke
    // inside the widget.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kComparisonCorner, kComparisonCorner);
}

// A press only records where it began; the divider does not jump to it. Other buttons, and presses
// while the busy mark shows, go to the base class.
void ImageComparisonArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !hasImages()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPoint = event->position();
    m_dragging = false;
}

void ImageComparisonArea::mouseMoveEvent(QMouseEvent* event)
{
    // No press was accepted, for instance because the pictures were not there yet or another
    // button is held.
    if (!m_pressPoint)
        return;
    // Short movements are taps or jitter, not drags.
    if (!m_dragging && !ComparisonSliderGeometry::dragHasStarted(*m_pressPoint, event->position()))
        return;
    // Once set, the distance check is skipped, so the drag goes on even when the pointer returns
    // close to where it was pressed.
    m_dragging = true;
    // The position comes from the pointer's place in the frame, not from the distance moved since
    // the press.
    m_splitPosition = ComparisonSliderGeometry::positionForDrag(event->position().x(), width());
    update();
}

void ImageComparisonArea::mouseReleaseEvent(QMouseEvent*)
{
    m_pressPoint.reset();
    m_dragging = false;
}

// ---------------------------------------------------------------- ImageComparisonSlider

ImageComparisonSlider::ImageComparisonSlider(const QString& originalPath, const QString& compressedPath,
                                             QWidget* parent)
    : QWidget(parent), m_originalPath(originalPath), m_compressedPath(compressedPath)
{
    setObjectName(QStringLiteral("image-comparison-slider"));
    auto* column = WidgetStyle::columnLayout(this, 6);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(WidgetStyle::symbolLabel(QStringLiteral("arrow.left.and.right"), 13, AppTheme::teal(), this));
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("压缩画质对比 (左右滑动对比细节)")),
                                             AppFont::font(AppFont::kCaption, QFont::DemiBold), AppTheme::teal(),
                                             this));
    header->addStretch(1);
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("左：原图 | 右：压缩图")),
                                             AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), this));
    column->addLayout(header);

    m_area = new ImageComparisonArea(this);
    column->addWidget(m_area);

    m_details = WidgetStyle::namedWidget(QStringLiteral("comparison-details"), this);
    m_detailsLayout = WidgetStyle::rowLayout(m_details, 12);
    column->addWidget(m_details);
    // Must stay last: it uses the area, the details widget and their layout, which have no value
    // before the lines above.
    reload();
}

// Pairs are compared by path only, so a file rewritten under the same path is not decoded again
// here.
void ImageComparisonSlider::setPaths(const QString& originalPath, const QString& compressedPath)
{
    if (originalPath == m_originalPath && compressedPath == m_compressedPath)
        return;
    m_originalPath = originalPath;
    m_compressedPath = compressedPath;
    reload();
}

bool ImageComparisonSlider::showsDetails() const
{
    // Unlike isVisible(), this does not turn false merely because a parent is not on screen.
    return !m_details->isHidden();
}

void ImageComparisonSlider::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The cards are made from the files again at each showing; the pictures are not decoded again.
    rebuildDetails();
}

void ImageComparisonSlider::reload()
{
    // Clears the former pair at once, so it is not seen above the new pair's cards while decoding
    // runs.
    m_area->setImages({}, {});
    rebuildDetails();
    // The callback below keeps this number; a later reload raises the member and thereby outdates
    // it.
    const quint64 generation = ++m_generation;
    // Decoded at about the size shown: the frame is as wide as the screen's column and an
    // aspect-fill picture may need twice that along its long side.
    const double shown = std::max(600, std::max(width(), m_area->width())) * 2 * std::max(1.0, devicePixelRatioF());
    // A width of 800 at pixel ratio 2 asks for 3200; 1200 would ask for 4800 and is capped at
    // 4096. A widget not yet laid out still gets at least 1200.
    const double longest = std::min(4096.0, shown);
    // The paths are captured by value, so the worker does not touch the widget or its members.
    deliverResult(QtConcurrent::run([original = m_originalPath, compressed = m_compressedPath, longest] {
                      const std::optional<QImage> a = SharedImageProcessingContext::downsampledImage(original, longest);
                      const std::optional<QImage> b =
                          SharedImageProcessingContext::downsampledImage(compressed, longest);
                      // A file that cannot be decoded turns into a null image.
                      return std::make_pair(a.value_or(QImage()), b.value_or(QImage()));
                  }),
                  this, [this, generation](const std::pair<QImage, QImage>& images) {
                      if (generation != m_generation)
                          return;
                      m_area->setImages(images.first, images.second);
                      // If either picture failed to decode, the busy mark stays and no signal is
                      // sent.
                      if (m_area->hasImages())
                          emit imagesLoaded();
                  });
}

void ImageComparisonSlider::rebuildDetails()
{
    // takeAt() passes the item to the caller and deleting an item does not delete its widget, so
    // both are deleted here, the widget first because the item is what leads to it.
    while (QLayoutItem* item = m_detailsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<CompressionResultSummary> summary =
        CompressionResultSummary::make(m_originalPath, m_compressedPath);
    // Without a summary for both files the row is hidden and left empty; showsDetails() reads this
    // state.
    m_details->setVisible(summary.has_value());
    if (!summary)
        return;
    m_detailsLayout->addWidget(detailCard(QStringLiteral("comparison-original-card"), m_originalPath,
                                          QStringLiteral("原图细节"), summary->originalByteCount,
                                          summary->originalPixelSize),
                               1);
    m_detailsLayout->addWidget(detailCard(QStringLiteral("comparison-compressed-card"), m_compressedPath,
                                          QStringLiteral("压缩图细节"), summary->compressedByteCount,
                                          summary->compressedPixelSize),
                               1);
}

QWidget* ImageComparisonSlider::detailCard(const QString& objectName, const QString& path, const QString& titleKey,
                                           qint64 bytes, const QSize& pixels)
{
    // The details widget is the parent, so it owns the card until rebuildDetails() deletes it.
    auto* card = WidgetStyle::namedWidget(objectName, m_details);
    // Lets a plain widget paint its style sheet background. The selector by object name keeps the
    // style off the card's children.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#%1 { background: rgba(255,255,255,0.65); border-radius: 12px; }").arg(objectName));
    auto* column = WidgetStyle::columnLayout(card, 6, {10, 10, 10, 10});
    auto* preview = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fill, card);
    preview->setFixedHeight(76);
    preview->setCornerRadius(9);
    preview->setAccessibleName(AppLocalization::string(titleKey));
    column->addWidget(preview);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("plus.magnifyingglass"), 12, AppTheme::ink(), card));
    titleRow->addWidget(WidgetStyle::textLabel(
        AppLocalization::string(titleKey), AppFont::font(AppFont::kCaption, QFont::DemiBold), AppTheme::ink(), card));
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    QLabel* byteLabel = WidgetStyle::textLabel(ByteCountFormatter::fileString(bytes), AppFont::font(AppFont::kCaption2),
                                               AppTheme::teal(), card);
    byteLabel->setObjectName(QStringLiteral("comparison-bytes"));
    column->addWidget(byteLabel);
    QLabel* pixelLabel =
        WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("image-conversion.pixel-size.format"),
                                                       {qlonglong(pixels.width()), qlonglong(pixels.height())}),
                               AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), card);
    pixelLabel->setObjectName(QStringLiteral("comparison-pixels"));
    column->addWidget(pixelLabel);
    return card;
}
