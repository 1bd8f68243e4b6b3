/*
 * Builds the page organiser's screen and keeps it in step with OrganizerModel. build() and
 * buildPageSection() create the widgets and wire their signals to model operations, while the
 * render functions copy the model's state into those widgets. User actions change the model rather
 * than the labels, with one exception: whether the list is in edit mode is held by the edit button
 * and passed to the page list. render() can be entered again from inside itself through that
 * button, so it has to give the same outcome however often it runs.
 */
#include "Features/Documents/PDFPageOrganizerView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFPageOrganizerList.h"
#include "Features/Documents/PDFPagePreviewDialog.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

// Makes a toolbar button with an icon in the tool's tint. The escaped text is for the button face
// only; the accessible name gets the plain title, so that a screen reader does not read out the
// escaping.
QPushButton* organizerToolbarButton(const QString& key, const QString& symbol, const QString& objectName,
                                    QWidget* parent)
{
    const QString title = AppLocalization::string(key);
    auto* button = new QPushButton(ButtonText::escaped(title), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setIcon(SymbolImage::icon(symbol, DocumentToolPage::tint()));
    button->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    return button;
}

QLabel* organizerSectionHeader(const QString& key, QWidget* parent)
{
    auto* label = WidgetStyle::textLabel(
        AppLocalization::string(key), AppFont::font(AppFont::kFootnote, QFont::DemiBold), AppTheme::mutedInk(), parent);
    return label;
}

} // namespace

PDFPageOrganizerView::PDFPageOrganizerView(OrganizerModel* model, QWidget* parent) : DocumentToolView(model, parent)
{
    present(QStringLiteral("pdf-page-organizer-view"), QStringLiteral("tool.pdf-page-organizer.title"));
}

PDFPagePreviewDialog* PDFPageOrganizerView::previewDialog() const
{
    return m_preview;
}

// Creates the fixed widgets from top to bottom: import button, file name, page section, run
// footer. Texts that depend on the model start empty here and are filled in by render().
void PDFPageOrganizerView::build()
{
    auto* column = DocumentToolPage::heroColumn(
        this, QStringLiteral("pdf-organizer-scroll"), QStringLiteral("tool.pdf-page-organizer.title"),
        QStringLiteral("pdf-organizer.hint"), QStringLiteral("rectangle.3.group"), OrganizerModel::toolID, 40, 16);
    // The widgets below need the column's own parent as theirs, since that is the widget this
    // layout arranges.
    QWidget* content = column->parentWidget();

    m_import = new DocumentImportActionButton(
        QStringLiteral("pdf-compression.select-pdf"), QStringLiteral("doc.badge.plus"), [this] { pickFile(); },
        content);
    m_import->setObjectName(QStringLiteral("pdf-organizer-import"));
    column->addWidget(m_import);

    m_fileSection = WidgetStyle::namedWidget(QStringLiteral("pdf-organizer-file"), content);
    auto* file = WidgetStyle::columnLayout(m_fileSection, 4);
    file->addWidget(organizerSectionHeader(QStringLiteral("待整理文件"), m_fileSection));
    m_fileName = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), m_fileSection);
    m_fileName->setObjectName(QStringLiteral("pdf-organizer-file-name"));
    // Long working-copy names must not widen the screen past its window.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    file->addWidget(m_fileName);
    column->addWidget(m_fileSection);

    m_pageSection = buildPageSection(content);
    column->addWidget(m_pageSection);

    const DocumentToolPage::RunFooter footer = DocumentToolPage::addRunFooter(
        column, QStringLiteral("导出整理后的 PDF"), QStringLiteral("square.and.arrow.up"),
        QStringLiteral("pdf-organizer-export"), QStringLiteral("pdf-organizer"));
    m_action = footer.action;
    // The model is reached through m_model at click time; progress and the result come back
    // through its state and are drawn by render(), not by this callback.
    m_action->setAction([this] { m_model->exportPDF(); });
    m_progressRow = footer.progress;
    connect(m_progressRow, &ProgressCancelRow::cancelRequested, m_model, &OrganizerModel::cancelExport);
    m_result.host = footer.resultHost;
    // The notice sits in the same host as the result, so the two are laid out together. Its text
    // starts empty and is set by renderResult().
    m_carryOverNotice = DocumentToolPage::addWrappedLabel(m_result.host, QStringLiteral("pdf-organizer-carry-over"), {},
                                                          AppFont::font(AppFont::kFootnote, QFont::Medium),
                                                          AppTheme::systemOrange(), this);
}

// Builds the card with the mode switch, counts, quick selection, toolbar and page list. The page
// list is created last, although the edit button's handler already refers to it, so nothing here
// may toggle that button before m_pages exists.
QWidget* PDFPageOrganizerView::buildPageSection(QWidget* parent)
{
    QWidget* section =
        DocumentToolPage::surfaceCard(QStringLiteral("pdf-organizer-pages"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(section, 10, QMargins(16, 14, 16, 14));

    // Title, layout switch and (in the list) the edit switch.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("页面整理")),
                                          AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                          section));
    top->addStretch(1);
    QWidget* modes = WidgetStyle::namedWidget(QStringLiteral("pdf-organizer-view-mode"), section);
    modes->setAccessibleName(AppLocalization::string(QStringLiteral("视图模式")));
    auto* modeRow = WidgetStyle::rowLayout(modes, 0);
    // A button group is exclusive by default, so one mode button is unchecked when the other is
    // checked, and clicking the checked one leaves it checked.
    auto* group = new QButtonGroup(modes);
    const auto modeButton = [&](OrganizerViewMode mode, const QString& symbol, const QString& name) {
        auto* button = new QPushButton(modes);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setIcon(SymbolImage::icon(symbol, AppTheme::ink()));
        button->setAccessibleName(AppLocalization::string(OrganizerViewModes::rawValue(mode)));
        button->setToolTip(button->accessibleName());
        group->addButton(button);
        modeRow->addWidget(button);
        // clicked is sent for the user's clicks but not for setChecked(), so render() can set the
        // buttons from the model without calling setViewMode() back.
        connect(button, &QPushButton::clicked, m_model, [this, mode] { m_model->setViewMode(mode); });
        return button;
    };
    m_gridMode = modeButton(OrganizerViewMode::Grid, QStringLiteral("square.grid.2x2"),
                            QStringLiteral("pdf-organizer-mode-grid"));
    m_listMode =
        modeButton(OrganizerViewMode::List, QStringLiteral("list.bullet"), QStringLiteral("pdf-organizer-mode-list"));
    top->addWidget(modes);
    m_edit = new QPushButton(section);
    m_edit->setObjectName(QStringLiteral("pdf-organizer-edit"));
    m_edit->setCheckable(true);
    // toggled, unlike clicked, is also sent when code changes the check mark. render() relies on
    // this: unchecking the button when the grid is shown also takes the page list out of edit
    // mode.
    connect(m_edit, &QPushButton::toggled, this, [this](bool editing) {
        m_pages->setEditing(editing);
        render();
    });
    top->addWidget(m_edit);
    layout->addLayout(top);

    // Counts and the quick selection.
    auto* counts = new QHBoxLayout;
    m_summary = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::mutedInk(),
                                       section);
    m_summary->setObjectName(QStringLiteral("pdf-organizer-summary"));
    counts->addWidget(m_summary);
    counts->addStretch(1);
    m_selectedCount =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), section);
    m_selectedCount->setObjectName(QStringLiteral("pdf-organizer-selected-count"));
    counts->addWidget(m_selectedCount);
    layout->addLayout(counts);
    QWidget* chips = WidgetStyle::namedWidget(QStringLiteral("pdf-organizer-quick-select"), section);
    // The chip row stays empty here; renderToolbar() fills it from the model's quick selections
    // and then sets the height of the strip around it.
    m_chipRow = WidgetStyle::rowLayout(chips, 8);
    m_chipStrip = WidgetStyle::sidewaysStrip(chips, QStringLiteral("pdf-organizer-quick-select-strip"), section);
    layout->addWidget(m_chipStrip);

    // The page toolbar.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_rotateAll = organizerToolbarButton(QStringLiteral("全部顺时针 90°"), QStringLiteral("rotate.right"),
                                         QStringLiteral("pdf-organizer-rotate-all"), section);
    connect(m_rotateAll, &QPushButton::clicked, m_model, &OrganizerModel::rotateAllPages);
    m_rotateSelected = organizerToolbarButton(QStringLiteral("旋转所选 90°"), QStringLiteral("rotate.right.fill"),
                                              QStringLiteral("pdf-organizer-rotate-selected"), section);
    // The helper's icon has the tool's tint, the same colour as this button's background, and
    // would not be visible on it, so a white one replaces it.
    m_rotateSelected->setIcon(SymbolImage::icon(QStringLiteral("rotate.right.fill"), Qt::white));
    m_rotateSelected->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                       " padding: 5px 10px; }")
            .arg(WidgetStyle::rgba(DocumentToolPage::tint())));
    connect(m_rotateSelected, &QPushButton::clicked, m_model, &OrganizerModel::rotateSelectedPages);
    m_duplicate = organizerToolbarButton(QStringLiteral("复制所选"), QStringLiteral("doc.on.doc"),
                                         QStringLiteral("pdf-organizer-duplicate"), section);
    connect(m_duplicate, &QPushButton::clicked, m_model, &OrganizerModel::duplicateSelectedPages);
    m_delete = organizerToolbarButton(QStringLiteral("删除所选"), QStringLiteral("trash"),
                                      QStringLiteral("pdf-organizer-delete"), section);
    m_delete->setIcon(SymbolImage::icon(QStringLiteral("trash"), AppTheme::systemRed()));
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(WidgetStyle::rgba(AppTheme::systemRed())));
    connect(m_delete, &QPushButton::clicked, m_model, &OrganizerModel::deleteSelectedPages);
    // This order is the order on screen. All four share one row because renderToolbar() shows
    // either the first button or the other three.
    for (QPushButton* button : {m_rotateAll, m_rotateSelected, m_duplicate, m_delete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_keepOneNote =
        DocumentToolPage::addWrappedLabel(layout, QStringLiteral("pdf-organizer-keep-one"),
                                          AppLocalization::string(QStringLiteral("页面整理至少需要保留一页。")),
                                          AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section);
    m_undo = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("撤销刚才删除"))), section);
    m_undo->setObjectName(QStringLiteral("pdf-organizer-undo"));
    m_undo->setAccessibleName(AppLocalization::string(QStringLiteral("撤销刚才删除")));
    m_undo->setIcon(SymbolImage::icon(QStringLiteral("arrow.uturn.backward"), DocumentToolPage::tint()));
    m_undo->setFont(AppFont::font(AppFont::kFootnote));
    connect(m_undo, &QPushButton::clicked, m_model, &OrganizerModel::undoDeletion);
    layout->addWidget(m_undo, 0, Qt::AlignLeft);

    m_pages = new PDFPageOrganizerList(m_model, section);
    m_pages->setObjectName(QStringLiteral("pdf-organizer-page-list"));
    // The list is the item with a stretch factor in this layout, so spare height goes to the pages
    // rather than to the rows above.
    layout->addWidget(m_pages, 1);
    return section;
}

void PDFPageOrganizerView::pickFile()
{
    DocumentToolPage::pickPDF(this, m_model);
}

// Copies the whole model state into the widgets. The order matters in the page section: the mode
// is settled first, then the edit button, then its title, and the list and toolbar follow.
void PDFPageOrganizerView::render()
{
    const OrganizerModel::State& s = m_model->state();
    // Pages and file are tested separately: the file name follows inputURL, while the page section
    // and the export button wait until there are items.
    const bool loaded = !s.items.isEmpty();
    m_import->setTitle(m_model->importTitleKey());
    m_import->setLoading(s.isImporting);
    m_import->setActionDisabled(s.isImporting);
    m_fileSection->setVisible(s.inputURL.has_value());
    if (s.inputURL) {
        m_fileName->setText(s.inputName);
        // The label may be narrower than its text, so the tooltip carries the full name.
        m_fileName->setToolTip(m_fileName->text());
    }
    m_pageSection->setVisible(loaded);
    // Without pages the section is hidden and its widgets simply keep their last values.
    if (loaded) {
        const bool list = s.viewMode == OrganizerViewMode::List;
        // An exclusive group refuses to uncheck its checked button. Going from grid to list, this
        // call therefore changes nothing, and checking the list button on the next line is what
        // unchecks the grid button.
        m_gridMode->setChecked(!list);
        m_listMode->setChecked(list);
        m_edit->setVisible(list);
        // Editing exists only in the list. Unchecking sends toggled, whose handler calls
        // setEditing(false) and runs render() once more; that inner run finds the button unchecked
        // and does not come back here, so the nesting ends after one level.
        if (!list && m_edit->isChecked())
            m_edit->setChecked(false);
        // Read after the possible uncheck above, so the title matches the button's final state.
        const QString editTitle =
            AppLocalization::string(m_edit->isChecked() ? QStringLiteral("完成") : QStringLiteral("编辑"));
        m_edit->setText(ButtonText::escaped(editTitle));
        m_edit->setAccessibleName(editTitle);
        m_pages->sync();
        renderToolbar();
    }

    m_action->setVisible(loaded);
    m_action->setTitleText(m_model->exportTitle());
    m_action->setLoading(s.isProcessing);
    m_progressRow->setVisible(s.isProcessing);
    m_progressRow->setProgress(s.progress);
    // Result and preview are drawn outside the loaded branch, so they also follow the state when
    // there are no pages.
    renderResult();
    renderPreview();

    followError();
}

// Updates the counts, buttons and chips. With no selection the toolbar offers turning all pages;
// with one, it offers the three operations on the selected pages instead.
void PDFPageOrganizerView::renderToolbar()
{
    const bool selection = m_model->hasSelection();
    m_summary->setText(m_model->summaryText());
    m_selectedCount->setText(m_model->selectedCountText());
    WidgetStyle::setTextColor(m_selectedCount, selection ? AppTheme::teal() : AppTheme::mutedInk());
    m_rotateAll->setVisible(!selection);
    m_rotateSelected->setVisible(selection);
    m_duplicate->setVisible(selection);
    m_delete->setVisible(selection);
    // Deleting every page would leave nothing to export. The same test shows the note below the
    // toolbar, so a disabled delete button comes with its reason.
    m_delete->setEnabled(!m_model->allSelected());
    m_keepOneNote->setVisible(m_model->allSelected());
    m_undo->setVisible(!m_model->state().recentlyDeletedPages.isEmpty());

    // m_shownChips is passed along from one call to the next. On a false return the strip keeps
    // the height it already has.
    if (!DocumentToolPage::showQuickSelectChips(m_chipRow, m_shownChips, m_model->quickSelections(), m_model,
                                                QStringLiteral("pdf-organizer")))
        return;
    // The chips are not shown yet, so the row cannot say how tall it is.
    int chipHeight = 0;
    // The size hint is available before a widget is shown, so the tallest chip is measured from
    // the hints.
    for (const QPushButton* chip : m_chipRow->parentWidget()->findChildren<QPushButton*>())
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
    // Four pixels are added to the tallest chip: a hint of 28 gives a strip of 32.
    m_chipStrip->setFixedHeight(chipHeight + 4);
}

void PDFPageOrganizerView::renderResult()
{
    const std::optional<QString>& notice = m_model->state().carryOverNotice;
    m_carryOverNotice->setText(notice.value_or(QString()));
    // Hidden when there is no notice, so that the empty label takes no room above or below the
    // result.
    m_carryOverNotice->setVisible(notice.has_value());
    DocumentToolPage::showResult(this, m_result, m_model->state().resultURL,
                                 QStringLiteral("pdf-organizer.result-title"), QStringLiteral("pdf-organizer-result"),
                                 DocumentToolPage::guarded(m_model, &OrganizerModel::exportPDF));
}

// Passes the page to preview, or none, to syncPagePreview() along with the dialog pointer. Closing
// goes through the model, whose previewItem decides what is shown at the next render.
void PDFPageOrganizerView::renderPreview()
{
    const OrganizerModel::State& s = m_model->state();
    const std::optional<PDFPageItem>& item = s.previewItem;
    // The page is named by its index in the source file, not by its place in the list, so a moved
    // or duplicated page previews the right one. The turn is given in quarters: 270 degrees
    // becomes 3.
    DocumentToolPage::syncPagePreview(
        this, m_preview, s.inputURL, item ? std::optional<qint64>(item->originalPageIndex) : std::nullopt,
        item ? item->rotationAngle / 90 : 0, m_model, [this] { m_model->closePreview(); });
}
