/*
 * Turns a plain widget with children into a button that can also act as a check box or open a
 * menu. Mouse, Space, Return and assistive technology all end in the clicked signal, which the
 * menu and the owner listen to. The check state is only a display: it is set from outside through
 * setCheckState() and a click leaves it alone.
 */
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"

#include "Features/Organization/JunkCleaner/JunkPressableAreaAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocumentFragment>

#include <algorithm>

JunkPressableArea::JunkPressableArea(QWidget* parent) : QAbstractButton(parent)
{
    // A static initializer runs once, so the accessibility factory is installed with the first
    // area and not again for each later one.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&JunkPressableAreaAccessible::create);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void JunkPressableArea::setFill(const QColor& fill, double radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void JunkPressableArea::setCheckState(Qt::CheckState state)
{
    // An area without a state yet also counts as changed. Setting the same state again sends no
    // event, so repeated refreshes stay quiet for a screen reader.
    const bool changed = m_checkState != state;
    m_checkState = state;
    // Must precede setChecked(), which has no effect on a button that is not checkable. A partial
    // state is stored as unchecked there; only m_checkState keeps the difference.
    setCheckable(true);
    setChecked(state == Qt::Checked);
    if (changed && QAccessible::isActive()) {
        QAccessible::State states;
        states.checked = true;
        states.checkStateMixed = true;
        QAccessibleStateChangeEvent event(this, states);
        QAccessible::updateAccessibility(&event);
    }
}

void JunkPressableArea::setPopupMenu(QMenu* menu)
{
    // Drops the link to the previous menu, so one click does not open a menu twice. Passing null
    // leaves the area without a menu.
    disconnect(m_menuConnection);
    m_menu = menu;
    if (menu)
        m_menuConnection = connect(this, &QAbstractButton::clicked, this, [this] {
            // m_menu is a QPointer and turns null when the menu is deleted elsewhere, in which
            // case the click opens nothing.
            if (m_menu)
                m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
        });
}

QMenu* JunkPressableArea::popupMenu() const
{
    return m_menu;
}

QString JunkPressableArea::spokenText() const
{
    QStringList parts;
    for (const QWidget* child : findChildren<QWidget*>()) {
        // Visibility is judged relative to this area, so the text is complete even while the area
        // itself is not on screen.
        if (!child->isVisibleTo(this))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            text = Qt::mightBeRichText(label->text()) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                      : label->text();
        else if (child->metaObject()->indexOfProperty("text") >= 0)
            text = child->property("text").toString();
        text = text.simplified();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(", "));
}

QSize JunkPressableArea::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(24, 24);
}

QSize JunkPressableArea::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(24, 24);
}

void JunkPressableArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A negative radius becomes half the height: an area 30 high gets corners of 15, a capsule.
    const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    if (m_fill.alpha() > 0)
        painter.fillPath(path, m_fill);
    if (isDown())
        painter.fillPath(path, QColor(0, 0, 0, 18));
    // Only the keyboard focuses the area (tab focus), so a focused area shows where it is.
    if (hasFocus()) {
        QPainterPath ring;
        // The pen is 2 wide and drawn centred on the path, so an inset of 1 keeps the ring inside
        // the widget.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max(0.0, radius - 1),
                            std::max(0.0, radius - 1));
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(ring);
    }
}

void JunkPressableArea::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Children draw the look, so the whole area fades rather than a background.
        if (isEnabled() || !m_fades) {
            // The widget owns its effect, so setting null, or a new one below, also deletes the
            // old fade.
            setGraphicsEffect(nullptr);
        } else {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.45);
            setGraphicsEffect(fade);
        }
    }
    QAbstractButton::changeEvent(event);
}

void JunkPressableArea::keyPressEvent(QKeyEvent* event)
{
    // Return acts as Space does on a button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Holding the key down clicks once, as repeats are filtered out above.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void JunkPressableArea::nextCheckState()
{
    // The screen owns the selection; the state follows it, not the click.
}
