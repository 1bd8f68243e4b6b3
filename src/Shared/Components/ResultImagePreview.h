#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// An image drawn fitted into (or filling) the widget, over a transparency checkerboard when
// asked, clipped to an optional rounded rectangle with an optional outline.
class ResultImagePreview : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { Fit, Fill };

    ResultImagePreview(const QImage& image, bool usesTransparencyBackdrop, ContentMode contentMode,
                       QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    bool usesTransparencyBackdrop() const { return m_usesTransparencyBackdrop; }
    void setUsesTransparencyBackdrop(bool uses);
    ContentMode contentMode() const { return m_contentMode; }

    // The clipping shape and what is painted under and around the image.
    void setCornerRadius(qreal radius);
    void setBackground(const QColor& color);
    void setOutline(const QColor& color, qreal width);

    // Where the image is drawn inside the widget.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Stores a setting of the picture's look and repaints.
    template <typename T>
    void repaintWith(T& field, const T& value)
    {
        field = value;
        update();
    }

    QImage m_image;
    bool m_usesTransparencyBackdrop;
    ContentMode m_contentMode;
    qreal m_cornerRadius = 0;
    QColor m_background;
    QColor m_outline;
    qreal m_outlineWidth = 0;
};
