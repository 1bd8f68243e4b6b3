#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class FocusRing;
class QScrollArea;
class QWidget;

// The program's keyboard rules, kept in one place for every screen: Return presses the focused
// button, Tab leaves a text box (Ctrl+Tab types a tab in it), the choices of a segmented
// control read and move as one radio group, and the control with the keyboard focus shows a
// ring in the window's tint while the keyboard is in use (a click hides it again).
class KeyboardAccess : public QObject {
    Q_OBJECT
public:
    // Installs the rules on the application; later calls do nothing.
    static void install();

    // Set to true on a control that draws its own focus ring: the shared ring leaves it alone.
    static constexpr const char* kOwnFocusRing = "drawsOwnFocusRing";

    // The first control below `root` that Tab would reach (visible, enabled, a Tab stop), in
    // the window's Tab order; nullptr when there is none.
    static QWidget* firstTabStop(QWidget* root);
    // Gives the keyboard to the first control below `root`, scrolled into view; false when it
    // has none.
    static bool focusFirstControl(QWidget* root);
    // For a screen whose controls come after it opens (a list that loads): while the keyboard
    // waits on `holder`, the first control shown below `root` takes it.
    static void focusFirstControlOnceShown(QWidget* root, QWidget* holder);
    // A finished run hands the keyboard to `control` (its result's first action), scrolled into
    // view, unless the user is typing in the same screen meanwhile; false when it did not.
    static bool handToResult(QWidget* control);
    // Each time `result` comes into view after it was hidden (a finished run's result card
    // appears), handToResult(firstAction()) once the showing is over; while the keyboard stays
    // there, the action is kept in view as the card settles (previews that load late grow it).
    static void handToResultWhenShown(QWidget* result, std::function<QWidget*()> firstAction);
    // Scrolls the pages around `widget` until it is wholly in view (as far as they can).
    static void scrollIntoView(QWidget* widget);

    // Whether the shared ring shows around `widget` now.
    static bool ringShownAround(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardAccess(QObject* parent);
    void placeRing();
    // Keeps the keyboard in a screen whose focused control was just disabled or hidden (a run
    // started), where Qt would move it on to the next control of the window, often the sidebar.
    // `screen` is the scrolling page around `old`.
    void keepFocusInScreen(QScrollArea* screen, QWidget* old, QWidget* now);
    static QScrollArea* screenAround(QWidget* widget);
    bool wantsRing(const QWidget* widget) const;
    void placeAwaitedFocus();

    bool m_keyboardInUse = false;
    QPointer<QWidget> m_focus;
    QPointer<FocusRing> m_ring;
    // The control the keyboard left because it was disabled, and where it waits meanwhile.
    QPointer<QWidget> m_parkedFrom;
    QPointer<QWidget> m_parkedAt;
    // Where keepFocusInScreen put the keyboard: a text box there is no sign of the user typing
    // until a key reaches it.
    QPointer<QWidget> m_placedAt;
    // Each window's last control that had the keyboard and its screen, for when the window is
    // active again.
    struct LastFocus {
        QPointer<QWidget> control;
        QPointer<QScrollArea> screen;
    };
    QHash<const QWidget*, LastFocus> m_lastFocus;
    bool m_reactivated = false;
    // A screen still without controls, and the control the keyboard waits on meanwhile.
    QPointer<QWidget> m_awaitedRoot;
    QPointer<QWidget> m_awaitHolder;
    bool m_awaitCheckPosted = false;
};
