#pragma once

#include <QCache>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A ring (48 px unless told): a faint track, an arc from the top running clockwise over the
// trimmed ratio, and a symbol in the middle. A ring without a measured figure draws the track
// only.
class GaugeRingView : public QWidget {
    Q_OBJECT
public:
    explicit GaugeRingView(QWidget* parent = nullptr);
    GaugeRingView(int side, double lineWidth, int iconSide, QWidget* parent = nullptr);

    void setRing(double ratio, const QColor& color, const QString& icon, bool measured = true);
    double ratio() const { return m_ratio; }
    bool isMeasured() const { return m_measured; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The arc as drawn: the trimmed ratio in half degrees of the ring, or -1 for the track alone.
    int arcStep() const;
    QPixmap renderRing(int step, qreal dpr) const;

    double m_lineWidth;
    int m_iconSide;
    double m_ratio = 0.0;
    bool m_measured = true;
    QColor m_color;
    QString m_icon;
    // Stroking an antialiased ring costs far more than copying one, and a live figure keeps
    // coming back to the same few arcs: the pictures of the recent arcs, for the colour, symbol
    // and pixel ratio they were drawn with.
    QCache<int, QPixmap> m_pictures{32};
    qreal m_picturesRatio = 0;
};
