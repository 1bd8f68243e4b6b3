#include "Shared/Components/KeyboardAccess.h"

#include "Shared/Components/AccessibleRoles.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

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
        keepFocusInScreen(old, now);
        placeRing();
    });
}

void KeyboardAccess::install()
{
    if (s_instance || !qApp)
        return;
    AccessibleRoles::install();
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
    return true;
}

void KeyboardAccess::keepFocusInScreen(QWidget* old, QWidget* now)
{
    if (!old || !now || (old->isEnabled() && old->isVisible()) || old->window() != now->window())
        return;
    QScrollArea* screen = nullptr;
    for (QWidget* w = old->parentWidget(); w && !screen; w = w->parentWidget())
        screen = qobject_cast<QScrollArea*>(w);
    if (!screen || !screen->isVisible() || screen->isAncestorOf(now))
        return;
    if (QWidget* next = firstTabStop(screen)) {
        next->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing to move to while the work runs: the keyboard waits on the screen and goes back
    // to the control once it is enabled again.
    m_parkedAt = screen;
    screen->setFocus(Qt::OtherFocusReason);
    if (old->isVisible())
        m_parkedFrom = old;
}

bool KeyboardAccess::ringShownAround(const QWidget* widget)
{
    return s_instance && s_instance->m_ring && s_instance->m_ring->target() == widget && s_instance->m_ring->isVisible();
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
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
