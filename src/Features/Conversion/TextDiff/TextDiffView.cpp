/*
 * Builds the text comparison page and keeps its widgets in step with TextDiffScreenModel. build()
 * creates the widgets and wires clicks and edits to the model, while eventFilter() turns drops on
 * either panel into calls on it. render() goes the other way and copies the model's state into the
 * widgets. Since a text can therefore change from either end, the two Panel records remember what
 * each editor last showed, which lets render() tell a new text from one it has handled. render()
 * uses the widget pointers unchecked, so build() must have run before it.
 */
#include "Features/Conversion/TextDiff/TextDiffView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/TextDiff/TextDiffLineDelegate.h"
#include "Features/Conversion/TextDiff/TextDiffLineListModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString diffText(const QString& key)
{
    return AppLocalization::string(key);
}

// The image is rendered for the pixel ratio the parent has at the time of the call, so it is sharp
// on scaled displays. The parent owns the label.
QLabel* diffSymbol(const QString& name, int side, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(
        QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), colour, parent->devicePixelRatioF())));
    return label;
}

// A label with a symbol before it, as one row (a layout, so a label whose text changes
// later still resizes).
QHBoxLayout* diffIconLabel(const QString& symbol, const QColor& symbolColour, QLabel* text, QWidget* parent)
{
    // Made without a parent: the caller must add the row to another layout, which then takes
    // ownership of it.
    QHBoxLayout* layout = WidgetStyle::rowLayout(nullptr, 6);
    // The symbol's side follows the font scale, so it grows with the text beside it; int() drops
    // any fraction.
    layout->addWidget(diffSymbol(symbol, int(AppFont::scaled(14)), symbolColour, parent));
    layout->addWidget(text);
    return layout;
}

// A button beside the compare button: `tint` on a light wash of itself.
QPushButton* diffSideButton(const QString& objectName, const QColor& tint, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(13, QFont::Medium));
    // %1 is the tint as a plain colour name for the text, %2 the same colour at 12% opacity for
    // the ground. The caller still has to set the button's text.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                                         " padding: 10px 16px; }")
                              .arg(tint.name(), WidgetStyle::rgba(tint, 0.12)));
    return button;
}

} // namespace

// Hands the base a factory rather than a finished model; the screen widget it is called with goes
// to the model's constructor. The rest of the class reaches the model through the inherited
// m_model.
TextDiffView::TextDiffView(QWidget* parent)
    : ToolScreenView(nullptr, parent, [](QWidget* screen) { return new TextDiffScreenModel(screen); })
{
    present(QStringLiteral("text-diff-view"), QStringLiteral("text-diff.title"));
}

// The order matters in places: m_resultSection must exist before buildSummaryCard(), which parents
// its card to it, and m_lines before the list and the delegate, which both take it. Texts that
// depend on the state stay empty here until render() fills them.
void TextDiffView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("text-diff-scroll"));
    content->setObjectName(QStringLiteral("text-diff-content"));
    QVBoxLayout* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 80});

    column->addWidget(new ToolScreenHero(QStringLiteral("text-diff.title"), QStringLiteral("text-diff.subtitle"),
                                         QStringLiteral("arrow.left.and.right.text.vertical"), ToolCategory::Conversion,
                                         std::nullopt, QStringLiteral("text-diff"), content));

    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(14);
    // The original side has to be built first. Events on the second panel pass through
    // eventFilter(), which checks the original side before the modified one and reads its editor's
    // viewport, so that editor must already exist.
    inputs->addWidget(buildPanel(TextDiffScreenModel::Side::Original), 1, Qt::AlignTop);
    // Equal stretch gives both panels the same width. Top alignment keeps one panel at its own
    // height when the other grows by its excerpt note.
    inputs->addWidget(buildPanel(TextDiffScreenModel::Side::Modified), 1, Qt::AlignTop);
    column->addLayout(inputs);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_action =
        new PrimaryToolActionButton(QStringLiteral("text-diff.start-diff"),
                                    QStringLiteral("arrow.left.and.right.text.vertical"), AppTheme::teal(), content);
    m_action->setObjectName(QStringLiteral("text-diff-compare-button"));
    m_action->setAction([this] { m_model->compare(); });
    // Only this button stretches, so it takes the width that the cancel and copy buttons leave
    // free while they are hidden.
    actions->addWidget(m_action, 1);
    // A long comparison can be stopped; a new one needs the button free again.
    m_cancelButton = diffSideButton(QStringLiteral("text-diff-cancel-button"), AppTheme::mutedInk(), content);
    m_cancelButton->setText(ButtonText::escaped(diffText(QStringLiteral("common.cancel"))));
    connect(m_cancelButton, &QPushButton::clicked, m_model, &TextDiffScreenModel::cancelComparison);
    actions->addWidget(m_cancelButton);
    // Has no text or icon yet: both depend on whether the report was just copied, so render() sets
    // them.
    m_copyButton = diffSideButton(QStringLiteral("text-diff-copy-button"), AppTheme::teal(), content);
    connect(m_copyButton, &QPushButton::clicked, m_model, &TextDiffScreenModel::copyReport);
    actions->addWidget(m_copyButton);
    column->addLayout(actions);

    m_message = WidgetStyle::textLabel(QString(), AppFont::font(13), AppTheme::systemRed(), content);
    m_message->setObjectName(QStringLiteral("text-diff-message"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // Holds everything that needs a finished comparison, so that render() can show or hide it all
    // with one call.
    m_resultSection = WidgetStyle::namedWidget(QStringLiteral("text-diff-result"), content);
    QVBoxLayout* result = WidgetStyle::columnLayout(m_resultSection, 14);

    result->addWidget(buildSummaryCard());
    m_lineBreaksNote =
        WidgetStyle::textLabel(QString(), AppFont::font(13, QFont::Medium), AppTheme::ink(), m_resultSection);
    m_lineBreaksNote->setObjectName(QStringLiteral("text-diff-line-breaks-note"));
    m_lineBreaksNote->setWordWrap(true);
    m_lineBreaksNote->hide();
    result->addWidget(m_lineBreaksNote);
    auto* listCard = new ToolSurfaceCard(AppTheme::teal(), nullptr, m_resultSection);
    listCard->setObjectName(QStringLiteral("text-diff-list-card"));
    // A QListView does not own its model, so the view itself is the parent here.
    m_lines = new TextDiffLineListModel(this);
    m_list = new QListView(listCard);
    m_list->setObjectName(QStringLiteral("text-diff-line-list"));
    m_list->setAccessibleName(diffText(QStringLiteral("text-diff.report-title")));
    m_list->setModel(m_lines);
    // The list does not take ownership of a delegate either; passing m_list as its parent ties
    // their lifetimes together.
    m_list->setItemDelegate(new TextDiffLineDelegate(m_lines, m_list));
    // Lets the list measure one row and use that height for the rest, which keeps long results
    // quick to lay out. It holds only while the delegate gives every row the same height, and
    // render() also sizes the list from row 0 alone.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: white; border-radius: 8px; }"));
    listCard->contentLayout()->addWidget(m_list);
    result->addWidget(listCard);
    column->addWidget(m_resultSection);
    column->addStretch(1);
}

// Builds the card for one side and stores its widgets in that side's Panel, where render() and
// eventFilter() find them. The caller places the returned card in a layout.
QWidget* TextDiffView::buildPanel(TextDiffScreenModel::Side side)
{
    const bool left = side == TextDiffScreenModel::Side::Original;
    Panel& p = panel(side);
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, this);
    card->setObjectName(left ? QStringLiteral("text-diff-original-panel") : QStringLiteral("text-diff-modified-panel"));
    // The card takes drops too, so the header and the hint below the editor are part of the
    // target, not just the text area.
    card->setAcceptDrops(true);
    card->installEventFilter(this);
    // Must be set before the card gets children. Adding a child sends the card an event, which the
    // filter installed above sees at once; without this match it would go on to p.editor, which is
    // still null.
    p.card = card;
    card->contentLayout()->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = WidgetStyle::textLabel(
        diffText(left ? QStringLiteral("text-diff.original-label") : QStringLiteral("text-diff.modified-label")),
        AppFont::font(13, QFont::DemiBold), AppTheme::ink(), card);
    header->addLayout(diffIconLabel(left ? QStringLiteral("arrow.backward.doc") : QStringLiteral("arrow.forward.doc"),
                                    AppTheme::ink(), title, card));
    header->addStretch(1);
    p.clear = new QPushButton(ButtonText::escaped(diffText(QStringLiteral("text-diff.clear"))), card);
    p.clear->setObjectName(left ? QStringLiteral("text-diff-original-clear")
                                : QStringLiteral("text-diff-modified-clear"));
    p.clear->setCursor(Qt::PointingHandCursor);
    p.clear->setFont(AppFont::font(11));
    p.clear->setFlat(true);
    p.clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                               .arg(AppTheme::mutedInk().name()));
    // Only the model's text is cleared here. The editor is emptied by render(), which finds the
    // new text different from the one last shown.
    connect(p.clear, &QPushButton::clicked, this, [this, side] { m_model->clear(side); });
    header->addWidget(p.clear);
    card->contentLayout()->addLayout(header);

    p.editor = new QPlainTextEdit(card);
    p.editor->setObjectName(left ? QStringLiteral("text-diff-original-editor")
                                 : QStringLiteral("text-diff-modified-editor"));
    p.editor->setAccessibleName(title->text());
    p.editor->setFont(AppFont::monospaced(12));
    p.editor->setMinimumHeight(140);
    p.editor->setMaximumHeight(200);
    p.editor->setAcceptDrops(true);
    p.editor->installEventFilter(this);
    // Drops over the text arrive at the viewport, not at the editor. The filter installed last
    // runs first, so eventFilter() can take a drop before the editor inserts it by itself.
    p.editor->viewport()->installEventFilter(this);
    // Each edit sends the whole text to the model. render() blocks this signal while it writes to
    // the editor, so its own changes do not come back as edits.
    connect(p.editor, &QPlainTextEdit::textChanged, this,
            [this, side] { m_model->setText(side, panel(side).editor->toPlainText()); });
    styleEditor(p);
    card->contentLayout()->addWidget(p.editor);
    p.excerptNote = WidgetStyle::textLabel(QString(), AppFont::font(11, QFont::Medium), AppTheme::ink(), card);
    p.excerptNote->setObjectName(left ? QStringLiteral("text-diff-original-excerpt-note")
                                      : QStringLiteral("text-diff-modified-excerpt-note"));
    p.excerptNote->setWordWrap(true);
    p.excerptNote->hide();
    card->contentLayout()->addWidget(p.excerptNote);

    card->contentLayout()->addWidget(WidgetStyle::textLabel(diffText(QStringLiteral("text-diff.drop-hint")),
                                                            AppFont::font(10), AppTheme::mutedInk(), card));
    return card;
}

// Rebuilds the whole style sheet from p.dropTargeted, so it has to be called after each change of
// that flag. The border is 2px wide in both states and merely turns transparent, which keeps the
// text from shifting when a drag enters or leaves.
void TextDiffView::styleEditor(Panel& p)
{
    p.editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 2px solid %2; border-radius: 6px;"
                                           " padding: 6px; color: %3; }")
                                .arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.06),
                                     p.dropTargeted ? AppTheme::teal().name() : QStringLiteral("transparent"),
                                     AppTheme::ink().name()));
}

// Needs m_resultSection as the card's parent. The three count labels are created empty and get
// their numbers from render().
QWidget* TextDiffView::buildSummaryCard()
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, m_resultSection);
    card->setObjectName(QStringLiteral("text-diff-summary-card"));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    m_addedLabel = WidgetStyle::textLabel(QString(), AppFont::font(13, QFont::Medium), AppTheme::ink(), card);
    m_addedLabel->setObjectName(QStringLiteral("text-diff-added-count"));
    m_deletedLabel = WidgetStyle::textLabel(QString(), AppFont::font(13, QFont::Medium), AppTheme::ink(), card);
    m_deletedLabel->setObjectName(QStringLiteral("text-diff-deleted-count"));
    m_unchangedLabel = WidgetStyle::textLabel(QString(), AppFont::font(13), AppTheme::mutedInk(), card);
    m_unchangedLabel->setObjectName(QStringLiteral("text-diff-unchanged-count"));
    row->addLayout(diffIconLabel(QStringLiteral("plus.circle.fill"), AppTheme::systemGreen(), m_addedLabel, card));
    row->addLayout(diffIconLabel(QStringLiteral("minus.circle.fill"), AppTheme::systemRed(), m_deletedLabel, card));
    row->addLayout(diffIconLabel(QStringLiteral("equal.circle"), AppTheme::mutedInk(), m_unchangedLabel, card));
    row->addStretch(1);

    // The mode picker: two segments, 220 wide.
    QWidget* picker = WidgetStyle::namedWidget(QStringLiteral("text-diff-mode-picker"), card);
    picker->setFixedWidth(220);
    // The selector names the picker by its object name, so the grey wash does not spread to the
    // buttons inside it.
    picker->setStyleSheet(QStringLiteral("#text-diff-mode-picker { background: %1; border-radius: 8px; }")
                              .arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.12)));
    QHBoxLayout* segments = WidgetStyle::rowLayout(picker, 2, {2, 2, 2, 2});

    for (DiffViewMode mode : DiffViewModes::allCases()) {
        auto* button = new QPushButton(ButtonText::escaped(diffText(DiffViewModes::titleKey(mode))), picker);
        button->setObjectName(QStringLiteral("text-diff-mode-") + DiffViewModes::rawValue(mode));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppFont::font(12, QFont::Medium));
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 4px 8px; color: %1;"
                           " background: transparent; }"
                           "QPushButton:checked { background: white; }")
                .arg(AppTheme::ink().name()));
        // A click only reports the mode to the model; render() sets the checked state of both
        // buttons from the model's view mode.
        connect(button, &QPushButton::clicked, this, [this, mode] { m_model->setViewMode(mode); });
        segments->addWidget(button, 1);
        // Slot 0 is Unified and slot 1 any other mode, the same mapping render() uses. A third
        // mode would overwrite slot 1.
        m_modeButtons[mode == DiffViewMode::Unified ? 0 : 1] = button;
    }
    // Comes after the loop because both slots must be filled by now.
    ChoiceGroup::present(picker, QList<QPushButton*>{m_modeButtons[0], m_modeButtons[1]},
                         AppLocalization::string(QStringLiteral("视图模式")));
    row->addWidget(picker);
    card->contentLayout()->addLayout(row);
    return card;
}

// Handles drags for both panels. Returning true ends the event here, so the editor's own drop
// handling does not run; returning false lets the watched widget process it as usual.
bool TextDiffView::eventFilter(QObject* watched, QEvent* event)
{
    for (const TextDiffScreenModel::Side side :
         {TextDiffScreenModel::Side::Original, TextDiffScreenModel::Side::Modified}) {
        Panel& p = panel(side);
        // Card, editor and viewport count as one target and share a single dropTargeted flag.
        if (watched != p.card && watched != p.editor && watched != p.editor->viewport())
            continue;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so this one cast fits both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasUrls() && !drag->mimeData()->hasText())
                return false;
            drag->acceptProposedAction();
            // Move events keep coming while the pointer is over the panel; the check avoids
            // setting the style sheet again for each of them. It also restores the highlight if a
            // leave from another widget of the same panel has cleared it.
            if (!p.dropTargeted) {
                p.dropTargeted = true;
                styleEditor(p);
            }
            return true;
        }
        case QEvent::DragLeave:
            p.dropTargeted = false;
            styleEditor(p);
            return true;
        case QEvent::Drop: {
            // A drop is not followed by a leave event, so the highlight has to be removed here as
            // well.
            auto* drop = static_cast<QDropEvent*>(event);
            p.dropTargeted = false;
            styleEditor(p);
            const QMimeData* mime = drop->mimeData();
            // Only the first item counts; a file replaces the whole text once it is read.
            if (mime->hasUrls()) {
                // URLs are looked at before text because dragged files can carry a text form too.
                // value(0) gives an empty URL for an empty list, which is not a local file, so
                // nothing is loaded then.
                const QUrl url = mime->urls().value(0);
                if (url.isLocalFile())
                    m_model->dropFile(side, url.toLocalFile());
            } else if (mime->hasText()) {
                m_model->dropText(side, mime->text());
            }
            drop->acceptProposedAction();
            return true;
        }
        // Everything else, such as key presses and painting, goes on to the widget untouched.
        default:
            return false;
        }
    }
    // Reached only when the watched object belongs to neither panel.
    return QWidget::eventFilter(watched, event);
}

// Copies the current state into the widgets and may run at any state change, so the costly parts
// are guarded: an editor is touched only when its text differs from shownText, and the line list
// only for a new result or mode.
void TextDiffView::render()
{
    const TextDiffScreenModel::State& state = m_model->state();
    for (const TextDiffScreenModel::Side side :
         {TextDiffScreenModel::Side::Original, TextDiffScreenModel::Side::Modified}) {
        Panel& p = panel(side);
        const QString& text = side == TextDiffScreenModel::Side::Original ? state.originalText : state.modifiedText;
        // The editor keeps CR LF as one break; only a change from outside (a drop, a clear)
        // is written back into it. A text that would stall the window shows as an excerpt.
        if (p.shownText != text) {
            // Keeps the full text even when the editor shows just an excerpt, so the next render
            // compares like with like. Before the first render the optional is empty and differs
            // even from an empty text, so the first pass always gets here.
            p.shownText = text;
            // Without this, setPlainText() would fire textChanged and send the editor's content to
            // the model: an excerpt would replace the full text there, and CR LF breaks would come
            // back as plain LF.
            const QSignalBlocker blocker(p.editor);
            if (const std::optional<QString> excerpt = TextDiffScreenModel::editorExcerpt(text)) {
                p.editor->setPlainText(*excerpt);
                // Typing into an excerpt would make the excerpt the whole text, so it is locked
                // until a text short enough to show in full arrives.
                p.editor->setReadOnly(true);
                // The number counts the lines of the full text, not those of the excerpt.
                p.excerptNote->setText(AppLocalization::format(QStringLiteral("text-diff.excerpt-note"),
                                                               {qint64(DiffTextLines(text).size())}));
                p.excerptNote->show();
            } else {
                // Typing "b" after "a" puts "ab" in the model while shownText is still "a", yet
                // the editor already holds "ab", so nothing is written. Writing it anyway would
                // reset the cursor and the undo history. A read-only editor held an excerpt and is
                // always refilled.
                if (p.editor->isReadOnly() || p.editor->toPlainText() != text)
                    p.editor->setPlainText(text);
                p.editor->setReadOnly(false);
                p.excerptNote->hide();
            }
        }
        p.clear->setVisible(!text.isEmpty());
    }
    m_action->setActionDisabled(!m_model->canCompare());
    m_action->setLoading(state.isComparing);
    m_cancelButton->setVisible(state.isComparing);

    m_copyButton->setVisible(state.diffSummary != nullptr);
    const QString copyText = diffText(state.copiedReport ? QStringLiteral("text-diff.copied-report")
                                                         : QStringLiteral("text-diff.copy-report"));
    m_copyButton->setText(ButtonText::escaped(copyText));
    m_copyButton->setIcon(
        WidgetStyle::symbolWithGap(state.copiedReport ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 14,
                                   6, AppTheme::teal(), devicePixelRatioF()));
    // The 14 wide symbol plus its gap of 6 makes 20; a smaller size would shrink the icon.
    m_copyButton->setIconSize(QSize(20, 14));

    m_message->setVisible(state.message.has_value());
    m_message->setText(state.message.value_or(QString()));

    m_resultSection->setVisible(state.diffSummary != nullptr);
    if (state.diffSummary) {
        const DiffSummary& summary = *state.diffSummary;
        m_addedLabel->setText(
            AppLocalization::format(QStringLiteral("text-diff.added-lines-format"), {summary.addedCount}));
        m_deletedLabel->setText(
            AppLocalization::format(QStringLiteral("text-diff.deleted-lines-format"), {summary.deletedCount}));
        m_unchangedLabel->setText(
            AppLocalization::format(QStringLiteral("text-diff.unchanged-lines-format"), {summary.unchangedCount}));
        const std::optional<QString> note = TextDiffScreenModel::lineBreaksNote(summary);
        m_lineBreaksNote->setText(note.value_or(QString()));
        m_lineBreaksNote->setVisible(note.has_value());
        // Typing or copying the report also leads here with the same result, and the rows need not
        // be set again for that. m_shownGeneration starts at -1, so any generation from 0 up
        // counts as new.
        if (m_shownGeneration != state.resultGeneration || m_shownMode != state.viewMode) {
            // Has to come before the height below, which reads the row count and row height of the
            // new result.
            m_lines->setResult(state.diffSummary, state.viewMode);
            m_shownGeneration = state.resultGeneration;
            m_shownMode = state.viewMode;
            // Short results show whole; long ones scroll inside the card.
            const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : 20;
            // With rows of 20, ten rows give 10 * 20 + 4 = 204, while 24 rows would give 484 and
            // are capped at 480. An empty list counts as one row and uses the fallback height of
            // 20, which makes 24.
            m_list->setFixedHeight(std::min(480, rowHeight * std::max(1, m_lines->rowCount()) + 4));
        }
    }
    // Button 0 is checked exactly when the mode is Unified, button 1 exactly when it is not.
    // setChecked() does not emit clicked, so the model hears nothing of this.
    for (int k = 0; k < 2; ++k)
        m_modeButtons[k]->setChecked((k == 0) == (state.viewMode == DiffViewMode::Unified));

    // A finished comparison hands the keyboard to its result's first action, once the page
    // has laid the result out (so it can be scrolled into view).
    if (m_wasComparing && !state.isComparing && state.diffSummary)
        QTimer::singleShot(0, m_copyButton, [button = m_copyButton] { KeyboardAccess::handToResult(button); });
    // Stays last: the test above needs the value from the previous render to notice that a
    // comparison has just ended.
    m_wasComparing = state.isComparing;
}
