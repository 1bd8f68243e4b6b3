#include "Shared/Components/KeyboardAccess.h"

#include "Shared/Components/AccessibleRoles.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QTimer>

namespace {
KeyboardAccess* s_instance = nullptr;

bool isPlainReturn(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A text box that would otherwise take Tab as a character.
bool isTextBox(const QObject* object)
{
    return qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QTextEdit*>(object);
}

// Called while Qt hands the focus to another control: the move made here reaches screen
// readers first, and Qt's own notice for that other control follows it. Told again once the
// handing is over, the reader names where the keyboard really is.
void announceFocusLater(QWidget* widget)
{
    QTimer::singleShot(0, widget, [widget] {
        if (QApplication::focusWidget() != widget)
            return;
        QAccessibleEvent event(widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    });
}

// A standard icon of the style read when it is first drawn. Every menu bar asks for the arrow of
// its extension button when it is made; reading that picture scans all of Qt's image format
// plugins, which the window otherwise does not need to open, and the arrow is only drawn when
// the menus do not fit the bar.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(widget), m_forWidget(widget != nullptr)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!m_read && m_style && (m_widget || !m_forWidget)) {
            m_icon = m_style->standardIcon(m_which, nullptr, m_widget);
            m_read = true;
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    bool m_forWidget;
    QIcon m_icon;
    bool m_read = false;
};

// The shared ring is the one sign of the keyboard focus on a button: the style's own focus
// frame, drawn inside the focused button, would be a second one beside it.
class OneFocusSignStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (!option && (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton))
            return QIcon(new DeferredStandardIcon(baseStyle(), which, widget));
        return QProxyStyle::standardIcon(which, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (qobject_cast<const QAbstractButton*>(widget) && option && (option->state & State_HasFocus)) {
            if (element == PE_FrameFocusRect)
                return;
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                QStyleOptionButton plain(*button);
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawPrimitive(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

void insertTab(QObject* box)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box); plain && !plain->isReadOnly())
        plain->insertPlainText(QStringLiteral("\t"));
    else if (auto* rich = qobject_cast<QTextEdit*>(box); rich && !rich->isReadOnly())
        rich->insertPlainText(QStringLiteral("\t"));
}
} // namespace

KeyboardAccess::KeyboardAccess(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        m_focus = now;
        if (now != m_parkedAt)
            m_parkedFrom.clear();
        if (now != m_awaitHolder)
            m_awaitedRoot.clear();
        if (now && now != m_placedAt) // the window going inactive is no choice of the user's
            m_placedAt.clear();
        QWidget* left = old;
        QScrollArea* leftScreen = screenAround(old);
        if (m_reactivated) {
            // The window is active again (a dialog closed): Qt hands the keyboard back to what
            // had it, or, where that went meanwhile (a pick replaced its button), to the
            // window's first control, out in the sidebar.
            m_reactivated = false;
            if (!old && now) {
                const LastFocus last = m_lastFocus.value(now->window());
                left = last.control;
                leftScreen = last.screen;
                // What had it is there again but lost the window's focus meanwhile (it was
                // disabled or hidden while the dialog ran), so Qt fell back to the window's first
                // control: it takes the keyboard back. A control given the focus while the window
                // was inactive keeps it.
                QWidget* back = last.control;
                if (back && back != now && back->isVisible() && back->isEnabled() && back->window() == now->window()
                    && (back->focusPolicy() & Qt::TabFocus) && !(last.screen && last.screen->isAncestorOf(now))
                    && now == firstTabStop(now->window())) {
                    back->setFocus(Qt::OtherFocusReason); // its own focus change records it
                    return;
                }
            }
        }
        if (now) {
            // Windows that went (dialogs) leave nothing behind.
            m_lastFocus.removeIf([](const auto& entry) { return !entry.value().control && !entry.value().screen; });
            m_lastFocus.insert(now->window(), {now, screenAround(now)});
        }
        keepFocusInScreen(leftScreen, left, now);
        placeRing();
    });
}

QScrollArea* KeyboardAccess::screenAround(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* screen = qobject_cast<QScrollArea*>(w))
            return screen;
    return nullptr;
}

void KeyboardAccess::install()
{
    if (s_instance || !qApp)
        return;
    AccessibleRoles::install();
    const QPalette palette = QApplication::palette(); // the program's colours outlive the change of style
    qApp->setStyle(new OneFocusSignStyle(QStyleFactory::create(qApp->style()->name())));
    QApplication::setPalette(palette);
    s_instance = new KeyboardAccess(qApp);
    qApp->installEventFilter(s_instance);
}

QWidget* KeyboardAccess::firstTabStop(QWidget* root)
{
    if (!root)
        return nullptr;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy())
            return w;
    }
    return nullptr;
}

bool KeyboardAccess::focusFirstControl(QWidget* root)
{
    QWidget* first = firstTabStop(root);
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    scrollIntoView(first);
    return true;
}

void KeyboardAccess::focusFirstControlOnceShown(QWidget* root, QWidget* holder)
{
    if (!s_instance || !root || !holder || QApplication::focusWidget() != holder)
        return;
    s_instance->m_awaitedRoot = root;
    s_instance->m_awaitHolder = holder;
}

void KeyboardAccess::placeAwaitedFocus()
{
    m_awaitCheckPosted = false;
    if (!m_awaitedRoot || QApplication::focusWidget() != m_awaitHolder)
        return;
    if (QWidget* first = firstTabStop(m_awaitedRoot)) {
        m_awaitedRoot.clear();
        first->setFocus(Qt::OtherFocusReason);
        scrollIntoView(first);
    }
}

bool KeyboardAccess::handToResult(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || !control->isActiveWindow())
        return false;
    // Typing counts only within the result's own screen (the scrolling page it sits in).
    QWidget* scope = control;
    while (scope->parentWidget() && !qobject_cast<QAbstractScrollArea*>(scope->parentWidget()))
        scope = scope->parentWidget();
    QWidget* focus = QApplication::focusWidget();
    // A box the keyboard was only parked in while the run went (its button was disabled) is
    // not typing.
    const bool typing =
        focus && scope->isAncestorOf(focus) && !(s_instance && focus == s_instance->m_placedAt)
        && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) || isTextBox(focus));
    if (typing)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    scrollIntoView(control);
    return true;
}

namespace {
// Watches one result card for handToResultWhenShown.
class ResultFocusHandoff : public QObject {
public:
    ResultFocusHandoff(QWidget* result, std::function<QWidget*()> firstAction)
        : QObject(result), m_result(result), m_firstAction(std::move(firstAction))
    {
        result->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_awaitedWindow && event->type() == QEvent::WindowActivate) {
            m_awaitedWindow->removeEventFilter(this);
            m_awaitedWindow.clear();
            handOnceShown();
            return false;
        }
        if (watched != m_result)
            return false;
        switch (event->type()) {
        case QEvent::ShowToParent:
            // Shown on its own: a new result, even where the page around it is hidden still.
            m_pending = true;
            if (m_result->isVisible())
                handOnceShown();
            break;
        case QEvent::Show:
            if (m_pending)
                handOnceShown();
            break;
        case QEvent::Resize:
            if (m_kept && QApplication::focusWidget() == m_kept)
                QTimer::singleShot(0, m_kept, [kept = m_kept] {
                    if (kept && QApplication::focusWidget() == kept)
                        KeyboardAccess::scrollIntoView(kept);
                });
            else
                m_kept.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void handOnceShown()
    {
        m_pending = false;
        if (m_scheduled)
            return;
        m_scheduled = true;
        // Once the showing is over: the card is laid out in its page and its actions shown.
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            if (!m_result->isVisible())
                return;
            QWidget* action = m_firstAction();
            if (action && action->isVisible() && !action->isActiveWindow() && !m_awaitedWindow) {
                // A result that came while the window was inactive (its file dialog closing)
                // waits for the window to be active again.
                m_awaitedWindow = m_result->window();
                m_awaitedWindow->installEventFilter(this);
                return;
            }
            m_kept = KeyboardAccess::handToResult(action) ? action : nullptr;
        });
    }

    QWidget* m_result;
    std::function<QWidget*()> m_firstAction;
    QPointer<QWidget> m_kept;
    QPointer<QWidget> m_awaitedWindow;
    bool m_pending = true;
    bool m_scheduled = false;
};
} // namespace

void KeyboardAccess::handToResultWhenShown(QWidget* result, std::function<QWidget*()> firstAction)
{
    if (result && firstAction)
        new ResultFocusHandoff(result, std::move(firstAction));
}

void KeyboardAccess::scrollIntoView(QWidget* widget)
{
    if (!widget)
        return;
    // Innermost page first, so a page inside a page brings the widget into the outer view too.
    QWidget* shown = widget;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(shown))
            continue;
        scroll->ensureWidgetVisible(shown, 0, 0);
        shown = scroll;
    }
}

void KeyboardAccess::keepFocusInScreen(QScrollArea* screen, QWidget* old, QWidget* now)
{
    // `old` is gone only when the window was inactive as it went: its screen still counts.
    if (!screen || !now || (old && old->isEnabled() && old->isVisible()) || screen->window() != now->window())
        return;
    if (!screen->isVisible())
        return;
    if (screen->isAncestorOf(now)) {
        m_placedAt = now; // Qt moved it on within the screen: the user did not choose it
        return;
    }
    if (QWidget* next = firstTabStop(screen)) {
        next->setFocus(Qt::OtherFocusReason);
        m_placedAt = next;
        announceFocusLater(next);
        return;
    }
    // Nothing to move to while the work runs: the keyboard waits on the screen and goes back
    // to the control once it is enabled again.
    m_parkedAt = screen;
    screen->setFocus(Qt::OtherFocusReason);
    announceFocusLater(screen);
    if (old && old->isVisible()) {
        m_parkedFrom = old;
    } else {
        // What held it is gone (an empty state the screen's list replaced): the first control
        // the screen shows takes it.
        m_awaitedRoot = screen;
        m_awaitHolder = screen;
    }
}

bool KeyboardAccess::ringShownAround(const QWidget* widget)
{
    return s_instance && s_instance->m_ring && s_instance->m_ring->target() == widget
           && s_instance->m_ring->isVisible();
}

bool KeyboardAccess::wantsRing(const QWidget* widget) const
{
    if (!widget || !m_keyboardInUse || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    if (widget->property(kOwnFocusRing).toBool())
        return false;
    // Menus mark their own active entry.
    if (qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget) || widget->isWindow()
        || widget->window()->windowType() == Qt::Popup)
        return false;
    return true;
}

void KeyboardAccess::placeRing()
{
    QWidget* target = m_focus;
    const bool wanted = wantsRing(target);
    if (wanted && (!m_ring || m_ring->parentWidget() != target->window())) {
        delete m_ring.data();
        m_ring = new FocusRing(target->window());
    }
    if (m_ring)
        m_ring->follow(target, wanted);
}

bool KeyboardAccess::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_keyboardInUse) {
            m_keyboardInUse = true;
            placeRing();
        }
        if (watched == m_placedAt && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            m_placedAt.clear(); // the user is at the box now
        if (watched != m_focus)
            break;
        if (isPlainReturn(key)) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier && isTextBox(watched)) {
            insertTab(watched);
            return true;
        }
        break;
    }
    case QEvent::EnabledChange:
        if (watched == m_parkedFrom && m_parkedFrom->isEnabled() && m_parkedFrom->isVisible()
            && QApplication::focusWidget() == m_parkedAt) {
            QWidget* back = m_parkedFrom;
            m_parkedFrom.clear();
            back->setFocus(Qt::OtherFocusReason);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboardInUse && watched->isWidgetType()) {
            m_keyboardInUse = false;
            placeRing();
        }
        break;
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason)
            m_reactivated = true; // read by the focusChanged that follows this event
        if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
            plain->setTabChangesFocus(true);
        else if (auto* rich = qobject_cast<QTextEdit*>(watched))
            rich->setTabChangesFocus(true);
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            && !m_keyboardInUse) {
            m_keyboardInUse = true;
            placeRing();
        }
        break;
    }
    case QEvent::Show:
        if (m_awaitedRoot && !m_awaitCheckPosted && watched->isWidgetType()
            && m_awaitedRoot->isAncestorOf(static_cast<QWidget*>(watched))) {
            // Once the showing is over: the control's siblings and its Tab order are in place.
            m_awaitCheckPosted = true;
            QTimer::singleShot(0, this, &KeyboardAccess::placeAwaitedFocus);
        }
        // A scrolling page is no stop of its own: Tab goes to its controls, which scroll into view.
        if (auto* scroll = qobject_cast<QScrollArea*>(watched); scroll && (scroll->focusPolicy() & Qt::TabFocus))
            scroll->setFocusPolicy(Qt::NoFocus);
        if (auto* box = qobject_cast<QComboBox*>(watched); box && !box->accessibleName().isEmpty())
            AccessibleRoles::refresh(box);
        if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isCheckable()) {
            if (QButtonGroup* group = button->group(); group && group->exclusive())
                ChoiceGroup::present(group);
        }
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        if (m_ring && m_ring->target() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_ring->target() || widget->isAncestorOf(m_ring->target()))
                m_ring->reposition();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
