#pragma once

#include <QColor>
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
    double m_lineWidth;
    int m_iconSide;
    double m_ratio = 0.0;
    bool m_measured = true;
    QColor m_color;
    QString m_icon;
};
