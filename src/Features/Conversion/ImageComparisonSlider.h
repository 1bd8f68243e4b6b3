#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

class QHBoxLayout;

// The painted area of the comparison: the result under the source, the source shown left of
// the divider, the divider and its handle; a busy mark until both pictures are there.
class ImageComparisonArea : public QWidget {
    Q_OBJECT
public:
    explicit ImageComparisonArea(QWidget* parent = nullptr);

    double splitPosition() const { return m_splitPosition; }
    void setImages(const QImage& original, const QImage& compressed);
    bool hasImages() const { return !m_original.isNull() && !m_compressed.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double m_splitPosition = 0.5;
    QImage m_original;
    QImage m_compressed;
    std::optional<QPointF> m_pressPoint;
    bool m_dragging = false;
};

// A source photo beside its compressed copy: both fill one rounded frame, split by a divider
// the user drags, over two cards with each file's size in bytes and pixels. The pictures are
// decoded at the size they are shown at, away from the GUI thread; a new pair is loaded anew
// and the divider stays where it was.
class ImageComparisonSlider : public QWidget {
    Q_OBJECT
public:
    ImageComparisonSlider(const QString& originalPath, const QString& compressedPath, QWidget* parent = nullptr);

    QString originalPath() const { return m_originalPath; }
    QString compressedPath() const { return m_compressedPath; }
    void setPaths(const QString& originalPath, const QString& compressedPath);
    ImageComparisonArea* area() const { return m_area; }
    // Whether the detail cards are shown (both files have a readable pixel size).
    bool showsDetails() const;

signals:
    // Both pictures of the current pair are decoded and shown.
    void imagesLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void rebuildDetails();
    QWidget* detailCard(const QString& objectName, const QString& path, const QString& titleKey, qint64 bytes,
                        const QSize& pixels);

    QString m_originalPath;
    QString m_compressedPath;
    ImageComparisonArea* m_area;
    QWidget* m_details;
    QHBoxLayout* m_detailsLayout;
    quint64 m_generation = 0;
};
