/*
 * Paints an image in layers, from bottom to top: background colour, checkerboard, image, outline.
 * Each layer is optional, so a null image still leaves the backdrop and outline visible. The
 * setters store values that paintEvent() reads, and imageRect() works out the image's place afresh
 * from the current widget size.
 */
#include "Shared/Components/ResultImagePreview.h"

#include "Shared/Components/TransparencyCheckerboard.h"
#include "Shared/ResultPreviewLayout.h"

#include <QPainter>
#include <QPainterPath>

ResultImagePreview::ResultImagePreview(const QImage& image, bool usesTransparencyBackdrop, ContentMode contentMode,
                                       QWidget* parent)
    : QWidget(parent), m_image(image), m_usesTransparencyBackdrop(usesTransparencyBackdrop), m_contentMode(contentMode)
{
}

void ResultImagePreview::setImage(const QImage& image)
{
    repaintWith(m_image, image);
}

void ResultImagePreview::setUsesTransparencyBackdrop(bool uses)
{
    repaintWith(m_usesTransparencyBackdrop, uses);
}

void ResultImagePreview::setCornerRadius(qreal radius)
{
    repaintWith(m_cornerRadius, radius);
}

void ResultImagePreview::setBackground(const QColor& color)
{
    repaintWith(m_background, color);
}

void ResultImagePreview::setOutline(const QColor& color, qreal width)
{
    m_outline = color;
    m_outlineWidth = width;
    update();
}

QRectF ResultImagePreview::imageRect() const
{
    // The size is in logical units like rect(): an 800x600 image with a device pixel ratio of 2
    // counts as 400x300.
    const QSizeF size = m_image.deviceIndependentSize();
    return m_contentMode == ContentMode::Fit ? ResultPreviewLayout::fittedRect(QRectF(rect()), size)
                                             : ResultPreviewLayout::filledRect(QRectF(rect()), size);
}

void ResultImagePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    QPainterPath clip;
    if (m_cornerRadius > 0) {
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        // The clip has to be set before the first layer, as it rounds the corners of the
        // background, checkerboard and image alike.
        p.setClipPath(clip);
    }
    if (m_background.isValid())
        p.fillRect(bounds, m_background);
    if (m_usesTransparencyBackdrop)
        TransparencyCheckerboard::paint(p, bounds);
    if (!m_image.isNull())
        p.drawImage(imageRect(), m_image);
    if (m_outlineWidth > 0 && m_outline.isValid()) {
        // The rounded clip would trim the outer edge of the stroke, so it is lifted first.
        p.setClipping(false);
        p.setPen(QPen(m_outline, m_outlineWidth));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half the width is taken off each side: a width of 2
        // moves the path in by 1 and the stroke covers 0 to 2, inside the widget.
        const qreal inset = m_outlineWidth / 2;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), m_cornerRadius, m_cornerRadius);
    }
}
