#pragma once

#include <QAbstractButton>
#include <QColor>

// A button whose look is its child widgets (laid out by the caller) on an optional rounded
// fill: the chips, menus and marks of the junk cleaner. Dimmed while disabled.
class JunkPressableArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit JunkPressableArea(QWidget* parent = nullptr);

    // `radius` < 0 draws a capsule.
    void setFill(const QColor& fill, double radius = -1);
    QColor fill() const { return m_fill; }
    // Off for a control whose fill already shows that it is disabled.
    void setFadesWhenDisabled(bool fades) { m_fades = fades; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    double m_radius = -1;
    bool m_fades = true;
};
