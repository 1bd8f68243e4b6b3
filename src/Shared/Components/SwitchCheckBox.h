#pragma once

#include <QCheckBox>

// An on/off check box drawn as the app's switch: a rounded track in the window's tint when on,
// grey when off, with a white knob; paler when it cannot be changed. It stays a QCheckBox for
// the keyboard, screen readers and callers (toggled, setChecked, setEnabled).
class SwitchCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
