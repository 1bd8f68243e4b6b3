#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Gives a layer drawn inside a window (an overlay over the whole window, a page pushed onto
// a screen's own stack) the Escape key before the window's shortcuts: the window's Escape
// closes the open tool, and without this it would close the tool under a zoomed picture and
// leave the picture on screen.
//
// While the layer is visible, Escape pressed anywhere in its window is taken by the layer:
// the shortcut override is accepted (so no window shortcut fires) and `dismiss` runs.
// Layers opened later take the key before those opened earlier, so the top one closes
// first. Dialogs and sheets that are windows of their own take Escape themselves (their
// reject), since a window's shortcuts do not fire while another window is active.
class OverlayEscape : public QObject {
    Q_OBJECT
public:
    // Makes `layer` take Escape; the handler lives as long as the layer.
    static OverlayEscape* install(QWidget* layer, std::function<void()> dismiss);
    ~OverlayEscape() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayEscape(QWidget* layer, std::function<void()> dismiss);
    // Whether a key event sent to `receiver` is one for the layer: it is visible and the
    // receiver is its window or a widget inside that window.
    bool concerns(QObject* receiver) const;

    QPointer<QWidget> m_layer;
    std::function<void()> m_dismiss;
};
