/*
 * Walks a widget tree and gathers two lists, the texts it holds and the controls a person acts on.
 * `read` hands the root and then each descendant to one Reader, whose `widget` picks the text
 * source by widget class and passes menus and item views on to `menu` and `rows`. Texts go through
 * `add`, which drops blank ones. Control names come from the widget's accessible interface and are
 * kept even when empty, so a nameless control still shows up in the result. The Reader also
 * remembers the menus it has read, so one instance has to serve the whole walk.
 */
#include "Support/ScreenReading.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace ScreenReading {

namespace {

// List rows and menu entries read per view; enough for any screen's first page of data.
constexpr int kMaxRows = 100;

// Reduces markup to the words a person sees, so "<b>Save</b>" gives "Save". Text that Qt does not
// take for rich text passes through unchanged.
QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Builds the label used in messages: "QPushButton#ok" for a named object, otherwise the class with
// its nearest named ancestor, as in "QLabel in #panel". With no name up the whole parent chain,
// the class name stands alone.
QString describe(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        return name + u'#' + object->objectName();
    for (const QObject* up = object->parent(); up; up = up->parent())
        if (!up->objectName().isEmpty())
            return name + QStringLiteral(" in #") + up->objectName();
    return name;
}

// A null interface gives an empty string, so callers can pass on the result of a failed query
// unchecked.
QString accessibleText(QAccessibleInterface* iface, QAccessible::Text kind)
{
    return iface ? iface->text(kind) : QString();
}

class Reader {
public:
    Reading reading;

    void widget(QWidget* w)
    {
        const QString at = describe(w);
        // A page's title reaches its window or navigation bar even when the page is no window.
        add(w->windowTitle(), at + QStringLiteral(" window title"));
        add(plain(w->toolTip()), at + QStringLiteral(" tool tip"));
        add(w->statusTip(), at + QStringLiteral(" status tip"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        add(accessibleText(iface, QAccessible::Name), at + QStringLiteral(" accessible name"));
        add(accessibleText(iface, QAccessible::Description), at + QStringLiteral(" accessible description"));

        // Stays true for the classes handled by the chain below, even when their text is empty;
        // only the final else clears it and lets the "text" property be tried.
        bool hasOwnText = true;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // QLabel treats "&" as a mnemonic marker only when it has a buddy. Without one the "&"
            // is shown, so the text is recorded as it stands.
            const QString text = plain(label->text());
            if (label->buddy())
                addMnemonic(text, at + QStringLiteral(" text"));
            else
                add(text, at + QStringLiteral(" text"));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            addMnemonic(button->text(), at + QStringLiteral(" text"));
            // A button does not own the menu set on it, so the menu may sit outside the tree being
            // walked and has to be followed from here.
            if (auto* push = qobject_cast<QPushButton*>(w); push && push->menu())
                menu(push->menu());
            if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->menu())
                menu(tool->menu());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            addMnemonic(box->title(), at + QStringLiteral(" title"));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                addMnemonic(tabs->tabText(i), at + QStringLiteral(" tab %1").arg(i));
                add(plain(tabs->tabToolTip(i)), at + QStringLiteral(" tab %1 tool tip").arg(i));
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Only the placeholder is taken from input fields. What has been typed is not read, as
            // `hasOwnText` keeps the field's "text" property out too.
            add(line->placeholderText(), at + QStringLiteral(" placeholder"));
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
            add(edit->placeholderText(), at + QStringLiteral(" placeholder"));
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            add(rich->placeholderText(), at + QStringLiteral(" placeholder"));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            add(combo->placeholderText(), at + QStringLiteral(" placeholder"));
            for (int i = 0; i < combo->count() && i < kMaxRows; ++i)
                add(combo->itemText(i), at + QStringLiteral(" item %1").arg(i));
        } else if (auto* m = qobject_cast<QMenu*>(w)) {
            menu(m);
        } else {
            hasOwnText = false;
        }
        // Custom widgets that draw a text of their own expose it as their "text" property.
        if (!hasOwnText) {
            // The index is -1 when the class declares no such property. The type check skips a
            // "text" property that is not a QString.
            const int index = w->metaObject()->indexOfProperty("text");
            if (index >= 0 && w->metaObject()->property(index).userType() == QMetaType::QString)
                add(plain(w->property("text").toString()), at + QStringLiteral(" text"));
        }
        // Stands apart from the chain above, because an item view ends in its final else and still
        // needs its rows read.
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            rows(view, iface, at);

        // Actions carried by the widget (shortcuts, the keyboard's Done key); menus read theirs.
        if (!qobject_cast<QMenu*>(w))
            for (QAction* action : w->actions())
                actionTexts(action, at);

        // `isVisible` is also false when an ancestor is hidden, so the controls of a hidden page
        // are left out although its texts were added above.
        if (w->isVisible() && isControl(w))
            reading.controls.append({at, accessibleText(iface, QAccessible::Name)});
        // Tabs are not widgets of their own, so they are reached as accessible children of the
        // bar. The role check keeps out its other children, such as scroll buttons.
        if (auto* tabs = qobject_cast<QTabBar*>(w); tabs && tabs->isVisible() && iface) {
            for (int i = 0; i < iface->childCount(); ++i)
                if (QAccessibleInterface* tab = iface->child(i); tab && tab->role() == QAccessible::PageTab)
                    reading.controls.append({at + QStringLiteral(" tab %1").arg(i), tab->text(QAccessible::Name)});
        }
    }

private:
    // Menus already read in this walk, compared by address.
    QSet<const QMenu*> m_menus;

    // Scroll bars are left out: assistive technology knows them by role and orientation.
    static bool isControl(const QWidget* w)
    {
        // QScrollBar derives from QAbstractSlider, so it has to be excluded by name while other
        // sliders count.
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
               || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
               || (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w));
    }

    // Trimming only decides whether there is anything to record; the text is stored with its
    // spaces. `source` stays empty unless the text came through `addMnemonic`, which for "&Save"
    // stores "Save" as shown and "&Save" as source.
    void add(const QString& shown, const QString& where, const QString& source = {})
    {
        if (!shown.trimmed().isEmpty())
            reading.texts.append({shown, source, where});
    }
    void addMnemonic(const QString& source, const QString& where) { add(withoutMnemonics(source), where, source); }

    void actionTexts(QAction* action, const QString& at)
    {
        const QString where = at + QStringLiteral(" action ") + describe(action);
        addMnemonic(action->text(), where);
        // QAction falls back to its text when no tool tip is set, so a tool tip equal to the text
        // without markers would only repeat the entry just added.
        if (action->toolTip() != withoutMnemonics(action->text()))
            add(plain(action->toolTip()), where + QStringLiteral(" tool tip"));
        add(action->statusTip(), where + QStringLiteral(" status tip"));
        if (action->menu())
            menu(action->menu());
    }

    // Reads a menu's title and entries, and reaches submenus through `actionTexts`, which calls
    // back here.
    void menu(QMenu* m)
    {
        // The same menu can be met through its button, through an action and as a child widget; it
        // is read the first time only.
        if (m_menus.contains(m))
            return;
        // Recorded before the entries are walked, so a menu that leads back to itself ends the
        // recursion.
        m_menus.insert(m);
        const QString at = describe(m);
        addMnemonic(m->title(), at + QStringLiteral(" title"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m);
        const QList<QAction*> actions = m->actions();
        for (int i = 0; i < actions.size() && i < kMaxRows; ++i) {
            QAction* action = actions[i];
            actionTexts(action, at);
            // Separators and hidden entries have given their texts by now but are nothing to act
            // on.
            if (action->isSeparator() || !action->isVisible())
                continue;
            // Accessible children are matched to actions by position. An entry without a child is
            // still listed, with an empty name.
            QAccessibleInterface* entry = iface && i < iface->childCount() ? iface->child(i) : nullptr;
            reading.controls.append(
                {at + QStringLiteral(" entry ") + describe(action), accessibleText(entry, QAccessible::Name)});
        }
    }

    // Adds texts from the model and control names from the accessible interface. The model part
    // also runs for hidden views, the control part does not.
    void rows(QAbstractItemView* view, QAccessibleInterface* iface, const QString& at)
    {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        // Only column 0 directly below the view's root index is read; child rows of a tree are not
        // descended into.
        for (int r = 0; r < model->rowCount(view->rootIndex()) && r < kMaxRows; ++r) {
            const QModelIndex index = model->index(r, 0, view->rootIndex());
            const QString where = at + QStringLiteral(" row %1").arg(r);
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                             int(Qt::AccessibleDescriptionRole)}) {
                const QVariant value = index.data(role);
                // A role that is unset or holds something other than a string is skipped rather
                // than converted.
                if (value.userType() == QMetaType::QString)
                    add(plain(value.toString()), where);
            }
        }
        if (!view->isVisible() || !iface)
            return;
        // Here `i` counts accessible children, not rows, and so does the cap: if each cell is a
        // child, a table of four columns uses up the 100 within 25 rows.
        for (int i = 0; i < iface->childCount() && i < kMaxRows; ++i) {
            QAccessibleInterface* item = iface->child(i);
            if (!item)
                continue;
            const QAccessible::Role role = item->role();
            if (role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem
                || role == QAccessible::Row)
                reading.controls.append({at + QStringLiteral(" item %1").arg(i), item->text(QAccessible::Name)});
        }
    }
};

} // namespace

Reading read(QWidget* root)
{
    Reader reader;
    reader.widget(root);
    // `findChildren` searches recursively but leaves out the root, hence the separate call before
    // the loop.
    for (QWidget* w : root->findChildren<QWidget*>())
        reader.widget(w);
    // A member of a local object is not moved implicitly on return, so without `std::move` both
    // lists would be copied.
    return std::move(reader.reading);
}

QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair is consumed in one step, so "R&&D" becomes "R&D" and "&&&Go" becomes "&Go". An
        // "&" at the very end has no partner and disappears.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Steps over pairs just as `withoutMnemonics` does: "R&&D" has no marker, while "A & B" and a
// trailing "&" do.
bool hasMnemonicMarker(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'&')
            ++i;
        else
            return true;
    }
    return false;
}

bool hasHan(const QString& text)
{
    // Goes by code points, because Han characters beyond U+FFFF take two QChars and neither half
    // has the script by itself.
    for (uint c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    return false;
}

} // namespace ScreenReading
