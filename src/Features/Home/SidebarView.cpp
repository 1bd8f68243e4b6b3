/*
 * Builds the sidebar and reports what the user asks for through signals; it opens no page and
 * filters no tools itself. The constructor stacks a header, a search field and a scrolling list of
 * rows, and makeRow() records each row in m_rows. Clicks and shortcuts both emit
 * destinationChosen(), and the owner answers with setSelectedDestination(), which moves the
 * highlight. Keys typed in the search field pass through eventFilter() first, so Return, Down and
 * Escape can act on the search.
 */
#include "Features/Home/SidebarView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/SidebarItemButton.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pixmap is rendered for the parent's pixel ratio, so the parent must not be null.
QLabel* sidebarSymbol(const QString& name, double size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const int side = int(AppFont::scaled(size));
    label->setPixmap(
        QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, parent->devicePixelRatioF())));
    label->setFixedSize(side, side);
    return label;
}

QLabel* textLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppFont::font(size, weight));
    QPalette pal = label->palette();
    // The colour goes into the palette, which leaves the label free of a style sheet.
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.10);"));
    return line;
}

// The app icon: a teal box symbol on a light teal rounded square.
class AppIconTile : public QWidget {
public:
    explicit AppIconTile(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppTheme::teal();
        // Thins the same teal that the glyph uses at full strength, so the two follow the theme
        // together.
        fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        // An 18 glyph in the fixed 32 tile leaves 7 on each side.
        const int glyph = 18;
        p.drawImage(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0),
                    SymbolImage::image(QStringLiteral("shippingbox.fill"), QSize(glyph, glyph), AppTheme::teal(),
                                       devicePixelRatioF()));
    }
};

} // namespace

SidebarView::SidebarView(const QList<ToolDefinition>& availableTools, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setAutoFillBackground(false);
    auto* column = WidgetStyle::columnLayout(this, 0);
    // Header and search field sit outside the scroll area, so they stay in place while the rows
    // scroll.
    column->addWidget(makeHeader());
    column->addWidget(makeSearchField(int(availableTools.size())));
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebar-rows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The rows are the stops, not the pane that holds them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* rows = new QWidget(scroll);
    rows->setAutoFillBackground(false);
    auto* list = WidgetStyle::columnLayout(rows, 2, {8, 8, 8, 12});

    // The rows follow the order of SidebarDestination::allDestinations(), written out here because
    // headings and gaps go between them. A new destination has to be added in both places.
    list->addWidget(makeRow(SidebarDestination::homeDashboard(), availableTools));
    list->addWidget(makeRow(SidebarDestination::systemMonitor(), availableTools));
    list->addSpacing(6);
    list->addWidget(makeSectionHeader(AppLocalization::string(QStringLiteral("mac.categories")), 8));
    list->addWidget(makeRow(SidebarDestination::allTools(), availableTools));
    for (ToolCategory c : ToolCategories::allCases())
        list->addWidget(makeRow(SidebarDestination::category(c), availableTools));
    list->addWidget(makeSectionHeader(AppLocalization::string(QStringLiteral("mac.system-preferences")), 12));
    list->addWidget(makeRow(SidebarDestination::recent(), availableTools));
    list->addWidget(makeRow(SidebarDestination::settings(), availableTools));
    // Takes up the spare height, so the rows stay together at the top of a tall window.
    list->addStretch(1);
    // Collected after the last makeRow() call, because those calls fill m_rows.
    QList<QAbstractButton*> buttons;
    for (SidebarItemButton* button : std::as_const(m_rows))
        buttons << button;
    ChoiceGroup::present(rows, buttons, AppLocalization::string(QStringLiteral("sidebar.pages")));
    // Set once the layout is in place, as QScrollArea expects; a layout added to the widget later
    // would not show it properly.
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    column->addWidget(divider(this));
}

QWidget* SidebarView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = WidgetStyle::rowLayout(header, 10, {14, 12, 14, 12});
    row->addWidget(new AppIconTile(header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name =
        textLabel(AppLocalization::string(QStringLiteral("Tolvane")), 14, QFont::Bold, AppTheme::ink(), header);
    name->setObjectName(QStringLiteral("sidebar-app-name"));
    texts->addWidget(name);
    texts->addWidget(textLabel(AppLocalization::string(QStringLiteral("mac.subtitle")), 11, QFont::Normal,
                               AppTheme::mutedInk(), header));
    // The nested layout has no parent until this call hands it to the header's row; the labels
    // already belong to the header.
    row->addLayout(texts);
    row->addStretch(1);
    return header;
}

QWidget* SidebarView::makeSearchField(int toolCount)
{
    auto* outer = new QWidget(this);
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(12, 0, 12, 8);

    auto* field = new QFrame(outer);
    field->setObjectName(QStringLiteral("sidebar-search"));
    // The selector names this frame, so the background and rounding do not spread to the widgets
    // inside it.
    field->setStyleSheet(QStringLiteral("#sidebar-search { background: rgba(118,118,128,0.12); border-radius: 7px; }"));
    auto* row = WidgetStyle::rowLayout(field, 6, {8, 6, 8, 6});
    row->addWidget(sidebarSymbol(QStringLiteral("magnifyingglass"), 12, AppTheme::mutedInk(), field));

    m_search = new QLineEdit(field);
    m_search->setObjectName(QStringLiteral("sidebar-search-field"));
    m_search->setFrame(false);
    m_search->setFont(AppFont::font(12));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    const QString placeholder = AppLocalization::format(QStringLiteral("mac.search-tools.format"), {toolCount});
    m_search->setPlaceholderText(placeholder);
    // Screen readers announce the field by what its placeholder says, also once text is typed.
    m_search->setAccessibleName(placeholder);
    // Lets eventFilter() see the field's keys before the line edit handles them.
    m_search->installEventFilter(this);
    row->addWidget(m_search, 1);

    auto* clear = new QToolButton(field);
    clear->setObjectName(QStringLiteral("sidebar-search-clear"));
    clear->setAccessibleName(AppLocalization::string(QStringLiteral("common.clear")));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setIcon(SymbolImage::icon(QStringLiteral("xmark.circle.fill"), AppTheme::mutedInk()));
    clear->setIconSize(QSize(int(AppFont::scaled(12)), int(AppFont::scaled(12))));
    clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    clear->setAccessibleName(AppLocalization::string(QStringLiteral("mac.search-clear")));
    clear->setToolTip(clear->accessibleName());
    // The field starts empty, and textChanged has not fired yet, so the button has to be hidden by
    // hand.
    clear->setVisible(false);
    row->addWidget(clear);

    // textChanged also fires when the code changes the text, so typing, the clear button and
    // Escape all update the button and notify the owner through this one handler.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        Q_EMIT searchTextChanged(text);
    });
    connect(clear, &QToolButton::clicked, m_search, &QLineEdit::clear);

    // Ctrl+F puts the cursor into the search field from any page or tool.
    auto* focus = new QShortcut(QKeySequence::Find, this);
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        // Typing then replaces the previous search instead of adding to it.
        m_search->selectAll();
    });

    outerLayout->addWidget(field);
    return outer;
}

// The space above is part of the holder's own margins, so callers can set one heading further from
// the rows before it than another.
QWidget* SidebarView::makeSectionHeader(const QString& text, int spaceAbove)
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(10, spaceAbove, 10, 4);
    row->addWidget(textLabel(text, 11, QFont::DemiBold, AppTheme::mutedInk(), holder));
    row->addStretch(1);
    return holder;
}

QString SidebarView::rowObjectName(const SidebarDestination& destination)
{
    switch (destination.kind()) {
    case SidebarDestination::Kind::Category:
        // Categories are named by their id instead of the raw string, which contains a colon.
        // Other pages give names such as "sidebar-row-recent".
        return QStringLiteral("sidebar-row-category-") + ToolCategories::id(*destination.toolCategory());
    default:
        return QStringLiteral("sidebar-row-") + destination.rawString();
    }
}

SidebarItemButton* SidebarView::makeRow(const SidebarDestination& destination, const QList<ToolDefinition>& tools)
{
    // The view is just the first parent: adding the button to the list's layout moves it into the
    // rows container, where the rows become siblings and can exclude each other.
    auto* button = new SidebarItemButton(destination.title(), destination.symbol(), destination.iconGradient(),
                                         destination.count(tools), destination.shortcut(), this);
    button->setObjectName(rowObjectName(destination));
    // The destination is captured by value, because the reference may point to a temporary that is
    // gone once the row is built.
    connect(button, &QAbstractButton::clicked, this, [this, destination] { Q_EMIT destinationChosen(destination); });
    if (!destination.shortcut().isEmpty()) {
        // The shortcut belongs to the view, not to the row, and emits the same signal as a click.
        // Neither changes the highlight here.
        auto* shortcut = new QShortcut(destination.shortcut(), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, destination] { Q_EMIT destinationChosen(destination); });
    }
    // The destination is the key, so a second row for the same page would replace the first in the
    // map and the first would no longer be updated.
    m_rows.insert(destination, button);
    return button;
}

void SidebarView::setSelectedDestination(const SidebarDestination& destination)
{
    // Visits the rows one by one, so the previous row is cleared in the same pass. A destination
    // without a row leaves none selected.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        it.value()->setSelected(it.key() == destination);
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search)
        return QWidget::eventFilter(watched, event);
    // The cast holds for key events alone, so the event type must be checked before this is
    // called. Modifiers other than the keypad flag give 0, which matches no case: Shift+Return is
    // left to the field, while Enter on the keypad still submits.
    const auto plainKey = [event]() -> int {
        const auto* key = static_cast<QKeyEvent*>(event);
        return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier ? key->key() : 0;
    };
    // Escape clears a search before it can close the open tool.
    if (event->type() == QEvent::ShortcutOverride && plainKey() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        // Accepting the override tells Qt that the field wants the key, so no Escape shortcut
        // fires. The key then arrives as a normal press and is cleared in the switch below.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (plainKey()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning true keeps the key from the line edit, so its own returnPressed signal does
        // not fire.
        Q_EMIT searchSubmitted();
        return true;
    case Qt::Key_Down:
        // Down has no use in a one-line field, so it is reported as leaving the search; where the
        // focus goes is up to the receiver.
        Q_EMIT searchLeftDownwards();
        return true;
    case Qt::Key_Escape:
        // With nothing to clear, Escape gets the default handling and stays available to the rest
        // of the window.
        if (m_search->text().isEmpty())
            break;
        m_search->clear();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    // The platform's secondary background in light mode.
    QPainter p(this);
    // The view paints its own ground because automatic background filling is switched off in the
    // constructor.
    p.fillRect(rect(), QColor(242, 242, 247));
}
