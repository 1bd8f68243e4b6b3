#pragma once

#include <QImage>
#include <QWidget>

// A picture scaled to fit the widget's width and at most `maximumImageHeight` high, centred,
// clipped to a rounded rectangle with a faint outline. Subclasses draw over it in the picture's
// rectangle (imageRect()).
class FittedImageView : public QWidget {
    Q_OBJECT
public:
    FittedImageView(int maximumImageHeight, double cornerRadius, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // Where the picture is drawn; empty without one.
    QRectF imageRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws over the picture, clipped to its rounded rectangle.
    virtual void paintOver(QPainter& painter, const QRectF& imageRect);
    // The size the picture is drawn at for a widget `width` wide.
    QSizeF fittedSize(int width) const;

private:
    QImage m_image;
    int m_maximumImageHeight;
    double m_cornerRadius;
};
