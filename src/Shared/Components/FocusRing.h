#pragma once

#include <QPointer>
#include <QWidget>

// The ring that marks the control holding the keyboard focus, in the window's tint. It floats
// above the window's content around its target (clipped by the scroll views the target sits
// in) and lets every pointer event through, so custom-painted and style-sheeted controls show
// focus the same way without each drawing its own.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* window);

    QWidget* target() const { return m_target; }
    // Follows `target` (nullptr: none). The ring shows only while `visible` is true.
    void follow(QWidget* target, bool visible);
    // Places the ring again after its target or one of the target's parents moved.
    void reposition();

    // How far the ring stands out from its target on each side.
    static constexpr int kOutset = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_target;
    bool m_wanted = false;
    QRect m_clip; // in the ring's own coordinates
};
