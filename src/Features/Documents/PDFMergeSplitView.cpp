/*
 * Draws the PDF merge/split screen and passes the user's input to PDFMergeSplitModel, which holds
 * the state. build() creates the widgets and connects their signals, and render() later copies the
 * model's state into them, so build() has to run first. Nothing here edits the file list,
 * selection or results itself: a click calls the model, and the change shows at the next render().
 * The render helpers remember what they last drew in the m_shown... members and rebuild rows,
 * cards and the page strip only when that differs, while cheap properties such as text and
 * visibility are set again on each pass.
 */
#include "Features/Documents/PDFMergeSplitView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFPagePreviewDialog.h"
#include "Features/Documents/PDFPageStrip.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

// The widgets are created in build(), not in this body. render() uses them without null checks, so
// it must not run before build() has.
PDFMergeSplitView::PDFMergeSplitView(PDFMergeSplitModel* model, QWidget* parent) : DocumentToolView(model, parent)
{
    present(QStringLiteral("pdf-merge-split-view"), QStringLiteral("PDF 合并与拆分"));
}

// renderPreview() keeps this dialog in step with the model's previewPageIndex, so read it after a
// render.
PDFPagePreviewDialog* PDFMergeSplitView::previewDialog() const
{
    return m_preview;
}

// Lays the screen out from top to bottom: mode choice, import button, feedback, file card, split
// card, action, progress, results. Texts and visibility that depend on state are left to render(),
// so several labels start out empty here.
void PDFMergeSplitView::build()
{
    auto* column =
        DocumentToolPage::heroColumn(this, QStringLiteral("pdf-merge-split-scroll"), QStringLiteral("整理你的 PDF"),
                                     QStringLiteral("合并多个文件，或拆出需要的页面。"),
                                     QStringLiteral("doc.on.doc.fill"), PDFMergeSplitModel::toolID);
    // The layout's owning widget serves as the parent of the sections below, which gives them an
    // owner and the right place in the widget tree.
    QWidget* content = column->parentWidget();

    // The titles follow the order of allCases(), and that order is the link between buttons and
    // modes: a button's id is used as an index into the same list here and in render().
    QStringList modes;
    for (const PDFMergeSplitMode mode : PDFMergeSplitModes::allCases())
        modes << AppLocalization::string(PDFMergeSplitModes::rawValue(mode));
    const DocumentToolPage::Choices choices = DocumentToolPage::choiceRow(
        QStringLiteral("pdf-merge-split-mode"), AppLocalization::string(QStringLiteral("操作")), modes, content);
    m_modeGroup = choices.group;
    // idClicked is emitted for user clicks, not for setChecked(), so render() can check the
    // current mode's button without calling setMode() again.
    connect(m_modeGroup, &QButtonGroup::idClicked, this,
            [this](int i) { m_model->setMode(PDFMergeSplitModes::allCases()[i]); });
    column->addWidget(choices.row);

    // The title given here is for merge mode; render() swaps it when the mode is split.
    m_import = new DocumentImportActionButton(
        QStringLiteral("pdf-merge.select-multiple"), QStringLiteral("doc.badge.plus"), [this] { pickFiles(); },
        content);
    m_import->setObjectName(QStringLiteral("pdf-merge-split-import"));
    column->addWidget(m_import);
    m_feedback = new MediaImportFeedbackBanner({}, content);
    m_feedback->setObjectName(QStringLiteral("pdf-merge-split-import-feedback"));
    column->addWidget(m_feedback);

    m_files = DocumentToolPage::surfaceCard(QStringLiteral("pdf-merge-split-files"), DocumentToolPage::tint(), content);
    auto* files = WidgetStyle::columnLayout(m_files, 8, QMargins(0, 0, 0, 6));
    m_filesHeader = new QWidget(m_files);
    auto* header = new QHBoxLayout(m_filesHeader);
    header->setContentsMargins(16, 14, 16, 0);
    m_filesCount =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), m_filesHeader);
    m_filesCount->setObjectName(QStringLiteral("pdf-merge-split-files-count"));
    header->addWidget(m_filesCount);
    header->addStretch(1);
    auto* add =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("追加文件"))), m_filesHeader);
    add->setObjectName(QStringLiteral("pdf-merge-split-add"));
    add->setIcon(SymbolImage::icon(QStringLiteral("plus.circle"), DocumentToolPage::tint()));
    add->setFlat(true);
    // Shares pickFiles() with the import button. The header holding this button is hidden in split
    // mode, so from here the picked files are appended to the merge list.
    connect(add, &QPushButton::clicked, this, &PDFMergeSplitView::pickFiles);
    header->addWidget(add);
    auto* clear = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("清空"))), m_filesHeader);
    clear->setObjectName(QStringLiteral("pdf-merge-split-clear"));
    clear->setFlat(true);
    WidgetStyle::setTextColor(clear, AppTheme::systemRed());
    clear->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::systemRed())));
    connect(clear, &QPushButton::clicked, m_model, &PDFMergeSplitModel::clearFiles);
    header->addWidget(clear);
    files->addWidget(m_filesHeader);
    // Stays empty until renderFiles() fills it with one row per working copy.
    m_fileRows = new QVBoxLayout;
    m_fileRows->setSpacing(0);
    files->addLayout(m_fileRows);
    column->addWidget(m_files);

    m_split = buildSplitSection(content);
    column->addWidget(m_split);

    m_action = DocumentToolPage::addActionButton(
        column, QStringLiteral("pdf-merge-split-action"), QStringLiteral("pdf-merge.merge"),
        QStringLiteral("arrow.triangle.merge"), DocumentToolPage::tint(), [this] { m_model->process(); }, content);

    m_progressRow = new ProgressCancelRow(QStringLiteral("pdf-merge-split"), content);
    connect(m_progressRow, &ProgressCancelRow::cancelRequested, m_model, &PDFMergeSplitModel::cancelRun);
    column->addWidget(m_progressRow);

    // The order in this layout matters: renderResults() inserts the result card at index 0, above
    // the range rows, and appends the ZIP card after the progress row added last here.
    m_results = WidgetStyle::namedWidget(QStringLiteral("pdf-merge-split-results"), content);
    m_resultsLayout = WidgetStyle::columnLayout(m_results, 10);
    m_rangeRows = WidgetStyle::namedWidget(QStringLiteral("pdf-merge-split-result-ranges"), m_results);
    WidgetStyle::columnLayout(m_rangeRows, 4);
    m_resultsLayout->addWidget(m_rangeRows);
    m_carryOverNotice = DocumentToolPage::addWrappedLabel(m_resultsLayout, QStringLiteral("pdf-merge-split-carry-over"),
                                                          {}, AppFont::font(AppFont::kFootnote, QFont::Medium),
                                                          AppTheme::systemOrange(), m_results);
    m_zipButton = new QPushButton(m_results);
    m_zipButton->setObjectName(QStringLiteral("pdf-merge-split-zip"));
    m_zipButton->setMinimumHeight(40);
    m_zipButton->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    // The paler disabled colour is what shows while an archive is being packed, since
    // renderResults() disables the button for that time instead of hiding it.
    m_zipButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px; "
                       "padding: 10px; } QPushButton:disabled { background: %2; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.6)));
    connect(m_zipButton, &QPushButton::clicked, m_model, &PDFMergeSplitModel::createZipArchive);
    m_resultsLayout->addWidget(m_zipButton);
    m_zipProgressRow = new ProgressCancelRow(QStringLiteral("pdf-merge-split-zip"), m_results);
    connect(m_zipProgressRow, &ProgressCancelRow::cancelRequested, m_model, &PDFMergeSplitModel::cancelZip);
    m_resultsLayout->addWidget(m_zipProgressRow);
    column->addWidget(m_results);
    // The trailing stretch takes up spare height, so the sections stay together at the top when
    // few of them are visible.
    column->addStretch(1);
}

// Builds the page selection card, whose three inputs (quick choices, page strip and range text)
// all edit the one selection held by the model. None of them updates another directly:
// renderSplitSection() brings them into line from the state.
QWidget* PDFMergeSplitView::buildSplitSection(QWidget* parent)
{
    QWidget* section =
        DocumentToolPage::surfaceCard(QStringLiteral("pdf-merge-split-pages"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(section, 14, QMargins(16, 16, 16, 16));
    m_selectionSummary = DocumentToolPage::addTitledHeader(
        layout, QStringLiteral("可视化选页拆分"), QStringLiteral("pdf-merge-split-selection-summary"), section);

    // The quick choices sit in a strip of fixed height that scrolls sideways, so a narrow window
    // does not squeeze them or wrap them onto a second line.
    auto* chips = new QScrollArea(section);
    chips->setObjectName(QStringLiteral("pdf-merge-split-quick-select"));
    chips->setFrameShape(QFrame::NoFrame);
    chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setWidgetResizable(true);
    // Created without a parent because setWidget() makes the scroll area its owner. Its layout is
    // installed before that call, as QScrollArea requires for the content to show.
    auto* chipsContent = new QWidget;
    chipsContent->setAutoFillBackground(false);
    m_chipRow = WidgetStyle::rowLayout(chipsContent, 8);
    chips->setWidget(chipsContent);
    chips->viewport()->setAutoFillBackground(false);
    chipsContent->setStyleSheet(QStringLiteral("background: transparent;"));
    chips->setFixedHeight(34);
    layout->addWidget(chips);

    m_strip = new PDFPageStrip(section);
    m_strip->setObjectName(QStringLiteral("pdf-merge-split-strip"));
    connect(m_strip, &PDFPageStrip::pageToggled, m_model, &PDFMergeSplitModel::togglePage);
    // The strip counts pages from 1 while the model's preview index counts from 0, so a request
    // for page 3 becomes index 2.
    connect(m_strip, &PDFPageStrip::previewRequested, this, [this](qint64 page) { m_model->showPreview(page - 1); });
    layout->addWidget(m_strip);

    auto* rangeBlock = new QVBoxLayout;
    rangeBlock->setSpacing(6);
    const QString fieldLabel = AppLocalization::string(QStringLiteral("拆分页码（已与上方选页双向同步）"));
    rangeBlock->addWidget(WidgetStyle::textLabel(fieldLabel, AppFont::font(AppFont::kSubheadline, QFont::Medium),
                                                 AppTheme::ink(), section));
    m_rangesField = new QLineEdit(section);
    m_rangesField->setObjectName(QStringLiteral("pdf-merge-split-ranges"));
    m_rangesField->setPlaceholderText(AppLocalization::string(QStringLiteral("例如 1-3, 5")));
    m_rangesField->setAccessibleName(fieldLabel);
    m_rangesField->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 12px; "
                       "padding: 12px; }")
            .arg(WidgetStyle::rgba(DocumentToolPage::tint(), 0.15)));
    // textEdited reports typing only, unlike textChanged, so the setText() call in
    // renderSplitSection() does not come back as a user edit and clear the results.
    connect(m_rangesField, &QLineEdit::textEdited, m_model, &PDFMergeSplitModel::setRangesText);
    rangeBlock->addWidget(m_rangesField);
    m_rangeValidation =
        DocumentToolPage::addWrappedLabel(rangeBlock, QStringLiteral("pdf-merge-split-range-validation"), {},
                                          AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), section);
    layout->addLayout(rangeBlock);
    return section;
}

// The mode decides both the dialog and the meaning of the pick: one file that replaces the input
// when splitting, or several that are appended when merging.
void PDFMergeSplitView::pickFiles()
{
    const QString filter = QStringLiteral("PDF (*.pdf *.PDF)");
    QStringList paths;
    if (m_model->state().mode == PDFMergeSplitMode::Split) {
        const QString path = QFileDialog::getOpenFileName(this, m_model->importTitle(), {}, filter);
        // A cancelled single-file dialog returns an empty string. Adding it would make a list of
        // one entry, which would get past the isEmpty() check below and be imported as a path.
        if (!path.isEmpty())
            paths << path;
    } else {
        paths = QFileDialog::getOpenFileNames(this, m_model->importTitle(), {}, filter);
    }
    // A cancelled dialog clears a shown error and changes nothing else.
    if (paths.isEmpty()) {
        m_model->dismissError();
        return;
    }
    m_model->importPDFs(paths);
}

// Brings the widgets in line with the model's current state. It can run repeatedly, because the
// helpers skip rebuilding what has not changed.
void PDFMergeSplitView::render()
{
    const PDFMergeSplitModel::State& s = m_model->state();
    const bool split = s.mode == PDFMergeSplitMode::Split;
    // Turns the mode back into its position in allCases(), the reverse of the lookup done on a
    // click.
    m_modeGroup->button(int(PDFMergeSplitModes::allCases().indexOf(s.mode)))->setChecked(true);
    m_import->setTitle(split ? QStringLiteral("pdf-merge.select-one") : QStringLiteral("pdf-merge.select-multiple"));
    m_import->setLoading(s.isImporting);
    m_import->setActionDisabled(s.isImporting);
    m_feedback->setFeedback(s.importFeedback);
    // The banner appears only for an import that isPartial() accepts; other feedback is still
    // passed on but stays hidden.
    m_feedback->setVisible(MediaImportFeedbackBanner::isPartial(s.importFeedback));
    renderFiles();
    renderSplitSection();

    const bool hasFiles = !s.urls.isEmpty();
    m_action->setVisible(hasFiles);
    m_action->setTitleText(m_model->actionTitle());
    m_action->setSystemImage(m_model->actionSymbol());
    m_action->setLoading(s.isProcessing);
    // Range text counts only in split mode, so an invalid range left in the field does not block a
    // merge.
    m_action->setActionDisabled(s.isProcessing || s.isImporting || (split && !m_model->hasValidSplitRanges()));
    m_progressRow->setVisible(s.isProcessing);
    m_progressRow->setProgress(s.progress);
    renderResults();
    renderPreview();

    followError();
}

// Shows the file card and rebuilds its rows when the list or the mode has changed.
void PDFMergeSplitView::renderFiles()
{
    const PDFMergeSplitModel::State& s = m_model->state();
    const bool merge = s.mode == PDFMergeSplitMode::Merge;
    m_files->setVisible(!s.urls.isEmpty());
    m_filesHeader->setVisible(merge);
    m_filesCount->setText(m_model->filesCountText());
    // The mode is compared as well as the paths because the same file has reorder and remove
    // buttons in merge mode and none in split mode. Names and page counts are not compared, so a
    // change to them shows in the rows only if the paths or the mode change too.
    if (m_shownFiles == s.urls && m_shownFilesMode == s.mode)
        return;
    m_shownFiles = s.urls;
    m_shownFilesMode = s.mode;
    WidgetStyle::clearLayout(m_fileRows);
    for (int i = 0; i < s.urls.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc.fill"), 18, AppTheme::systemBlue(), m_files));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = WidgetStyle::textLabel(s.names.value(i), AppFont::font(AppFont::kSubheadline, QFont::Medium),
                                            AppTheme::ink(), m_files);
        name->setObjectName(QStringLiteral("pdf-merge-split-file-%1").arg(i));
        // Long names must not widen the screen past its window.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The size policy above lets the label be narrower than its text, so the tooltip carries
        // the full name.
        name->setToolTip(name->text());
        texts->addWidget(name);
        auto* pages = WidgetStyle::textLabel(m_model->pageCountText(i), AppFont::font(AppFont::kCaption),
                                             AppTheme::mutedInk(), m_files);
        pages->setObjectName(QStringLiteral("pdf-merge-split-file-pages-%1").arg(i));
        texts->addWidget(pages);
        // The stretch gives the text column the spare width, which pushes the row buttons to the
        // right edge.
        row->addLayout(texts, 1);
        if (merge)
            DocumentToolPage::addRowButtons(row, i, int(s.urls.size()), QStringLiteral("pdf-merge-split"), m_files,
                                            m_model, &PDFMergeSplitModel::moveUp, &PDFMergeSplitModel::moveDown,
                                            &PDFMergeSplitModel::removeFile);
        m_fileRows->addLayout(row);
    }
}

void PDFMergeSplitView::renderSplitSection()
{
    const PDFMergeSplitModel::State& s = m_model->state();
    // splitPageCount is empty for a PDF that does not open, so the card stays hidden then and the
    // dereference further down is valid.
    const bool shown = s.mode == PDFMergeSplitMode::Split && !s.urls.isEmpty() && s.splitPageCount;
    m_split->setVisible(shown);
    if (!shown) {
        // Empties the strip once when the card goes away. Forgetting the path also makes the same
        // PDF load again on return: after A is shown and the mode goes to merge and back, the
        // stored path is empty, differs from A, and setDocument() runs.
        if (!m_shownStripPath.isEmpty()) {
            m_shownStripPath.clear();
            m_strip->setDocument({}, 0);
        }
        return;
    }
    // The document is set only when the path changes, so toggling a page updates the selection
    // without loading the strip again.
    if (m_shownStripPath != s.urls.first()) {
        m_shownStripPath = s.urls.first();
        m_strip->setDocument(s.urls.first(), *s.splitPageCount);
    }
    m_strip->setSelectedPages(s.selectedPages);
    m_selectionSummary->setText(m_model->selectionSummary());
    // setText() moves the cursor to the end and drops the undo history, so it is skipped when the
    // field already holds the model's text, as it does while the user types.
    if (m_rangesField->text() != s.rangesText)
        m_rangesField->setText(s.rangesText);
    const QString validation = m_model->rangeValidationMessage();
    m_rangeValidation->setText(validation);
    m_rangeValidation->setVisible(!validation.isEmpty());

    DocumentToolPage::showQuickSelectChips(m_chipRow, m_shownChips, m_model->quickSelections(), m_model,
                                           QStringLiteral("pdf-merge-split"));
}

// Updates the outputs, the notice and the ZIP controls. The result card and the ZIP card are each
// rebuilt only when their own paths change, so progress updates leave them in place.
void PDFMergeSplitView::renderResults()
{
    const PDFMergeSplitModel::State& s = m_model->state();
    const bool split = s.mode == PDFMergeSplitMode::Split;
    m_results->setVisible(!s.resultURLs.isEmpty());
    if (m_shownResults != s.resultURLs) {
        m_shownResults = s.resultURLs;
        WidgetStyle::discard(m_resultCard);
        // Cleared at once so that no pointer to the discarded card remains when the new result
        // list is empty and no replacement is made.
        m_resultCard = nullptr;
        if (!s.resultURLs.isEmpty()) {
            m_resultCard =
                new ProcessingResultCard(s.resultURLs, QStringLiteral("pdf-merge.result-title"), std::nullopt,
                                         DocumentToolPage::guarded(m_model, &PDFMergeSplitModel::process), m_results);
            m_resultsLayout->insertWidget(0, m_resultCard);
        }
        // The range rows are rebuilt together with the card, so new processed ranges appear only
        // when the output paths change as well.
        QLayout* rows = m_rangeRows->layout();
        WidgetStyle::clearLayout(rows);
        const QStringList texts = m_model->resultRangeRows();
        for (int i = 0; i < texts.size(); ++i) {
            DocumentToolPage::addWrappedLabel(rows, QStringLiteral("pdf-merge-split-result-range-%1").arg(i), texts[i],
                                              AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_rangeRows);
        }
    }
    m_rangeRows->setVisible(split && !m_model->resultRangeRows().isEmpty());
    m_carryOverNotice->setText(s.carryOverNotice.value_or(QString()));
    m_carryOverNotice->setVisible(s.carryOverNotice.has_value());
    // An archive is offered for two or more split outputs: one output hides the button, three show
    // it. Merge results never show it.
    const bool zipShown = split && s.resultURLs.size() >= 2;
    m_zipButton->setVisible(zipShown);
    m_zipButton->setEnabled(!s.isCreatingZip);
    const QString zipText = AppLocalization::string(s.isCreatingZip ? QStringLiteral("正在打包...")
                                                                    : QStringLiteral("一键打包为 ZIP 归档"));
    m_zipButton->setText(ButtonText::escaped(zipText));
    m_zipButton->setAccessibleName(zipText);
    m_zipButton->setIcon(SymbolImage::icon(
        s.isCreatingZip ? QStringLiteral("hourglass") : QStringLiteral("archivebox.fill"), Qt::white));
    m_zipProgressRow->setVisible(zipShown && s.isCreatingZip);
    m_zipProgressRow->setProgress(s.zipProgress);
    // Comparing the optional values covers an archive appearing, being replaced and going away; in
    // the last case the old card is discarded and none takes its place.
    if (m_shownZip != s.zipArchiveURL) {
        m_shownZip = s.zipArchiveURL;
        WidgetStyle::discard(m_zipCard);
        m_zipCard = nullptr;
        if (s.zipArchiveURL) {
            m_zipCard = new ProcessingResultCard({*s.zipArchiveURL}, QStringLiteral("ZIP 归档已生成"), std::nullopt, {},
                                                 m_results);
            m_zipCard->setObjectName(QStringLiteral("pdf-merge-split-zip-result"));
            m_resultsLayout->addWidget(m_zipCard);
        }
    }
    // Kept outside the rebuild block because visibility can change while the archive path does
    // not. The pointer is null until an archive exists.
    if (m_zipCard)
        m_zipCard->setVisible(zipShown);
}

// Passes the first working copy and the preview index on to the shared dialog code; closing the
// dialog goes through closePreview(), so the model's index is reset along with it. The empty check
// comes first because first() must not be called on an empty list.
void PDFMergeSplitView::renderPreview()
{
    const PDFMergeSplitModel::State& s = m_model->state();
    DocumentToolPage::syncPagePreview(this, m_preview,
                                      s.urls.isEmpty() ? std::nullopt : std::optional<QString>(s.urls.first()),
                                      s.previewPageIndex, 0, m_model, [this] { m_model->closePreview(); });
}
