#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A 48 px ring: a faint track, an arc from the top running clockwise over the trimmed
// ratio, and a symbol in the middle.
class GaugeRingView : public QWidget {
    Q_OBJECT
public:
    explicit GaugeRingView(QWidget* parent = nullptr);

    void setRing(double ratio, const QColor& color, const QString& icon);
    double ratio() const { return m_ratio; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ratio = 0.0;
    QColor m_color;
    QString m_icon;
};
