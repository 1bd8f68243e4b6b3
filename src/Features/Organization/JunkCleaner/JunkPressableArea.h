#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <optional>

class QMenu;

// A button whose look is its child widgets (laid out by the caller) on an optional rounded
// fill: the chips, menus and marks of the junk cleaner. Dimmed while disabled. It has no text
// of its own, so assistive technology names it by the texts of its visible children
// (`spokenText`) unless it is given an accessible name.
class JunkPressableArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit JunkPressableArea(QWidget* parent = nullptr);

    // `radius` < 0 draws a capsule.
    void setFill(const QColor& fill, double radius = -1);
    QColor fill() const { return m_fill; }
    // Off for a control whose fill already shows that it is disabled.
    void setFadesWhenDisabled(bool fades) { m_fades = fades; }

    // A selection control: shown to assistive technology as a check box in this state. A
    // click does not change the state by itself; the screen sets it from its selection.
    void setCheckState(Qt::CheckState state);
    std::optional<Qt::CheckState> checkState() const { return m_checkState; }

    // A click (or Space, Return) opens `menu` below the area.
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const;

    // The texts of the visible child widgets, in order, joined as a screen reader says them.
    QString spokenText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override;

private:
    QColor m_fill = Qt::transparent;
    double m_radius = -1;
    bool m_fades = true;
    std::optional<Qt::CheckState> m_checkState;
    QPointer<QMenu> m_menu;
    QMetaObject::Connection m_menuConnection;
};
