/*
 * Shows the split and merge tabs and passes what the user does to FileSplitterMergerModel. build()
 * creates both lanes once, each with a pick button, cards, a progress card and an action button,
 * and puts one shared result slot below them. Clicks, edits and drops call the model and do not
 * touch the widgets they affect. render() then copies the model's state back into the widgets and
 * shows the lane of the current tab. Tabs and presets are matched by their index in the model's
 * lists, both when chosen and when drawn.
 */
#include "Features/Conversion/FileSplitterMergerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

using Tab = FileSplitterMergerModel::ActionTab;
using Preset = FileSplitterMergerModel::PresetSize;

QColor splitterAccent()
{
    return AppTheme::srgb(0.3, 0.46, 0.88);
}

// A segmented control named `name`, spoken as the text of `accessibleKey`; its segments take
// its name with "-" and their index.
SegmentedControl* splitterSegments(const QString& name, const QStringList& labels, const QString& accessibleKey,
                                   std::function<void(int)> chosen, QWidget* parent)
{
    return ConversionScreenParts::segments(
        name, AppLocalization::string(accessibleKey), labels,
        ConversionScreenParts::indexedNames(name + QStringLiteral("-%1"), labels.size()), std::move(chosen), parent);
}

} // namespace

// The lambda makes the live model with the screen as its QObject parent, so that model is deleted
// together with the screen.
FileSplitterMergerView::FileSplitterMergerView(FileSplitterMergerModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          return new FileSplitterMergerModel(FileSplitterMergerModel::Environment::live(), screen);
      })
{
    // Qt delivers drag and drop events only to widgets that accept drops; without this the two
    // handlers below would not be called.
    setAcceptDrops(true);
    present(QStringLiteral("file-splitter-merger-view"), QStringLiteral("tool.file-splitter-merger.title"));
}

// Each lane is built in three steps whose order sets the layout from top to bottom: beginLane()
// makes the section and its pick button, the cards follow, and finishLane() adds progress and
// action. The later steps use the layouts that beginLane() creates, so it has to come first.
void FileSplitterMergerView::build()
{
    const auto [content, column] =
        ToolScreenColumn::make(this, QStringLiteral("file-splitter-merger-scroll"),
                               {QStringLiteral("tool.file-splitter-merger.title"),
                                QStringLiteral("file-tools.将超大文件按指定大小切分为多个分卷，或把分卷无损还原拼装。"),
                                QStringLiteral("scissors"), ToolCategory::Conversion, FileSplitterMergerModel::toolID});

    // A segment's id is its index in allTabs(), and render() finds the button through indexOf() on
    // the same list. An id outside the list falls back to Split.
    SegmentedControl* tabs = splitterSegments(
        QStringLiteral("file-splitter-merger-tab"),
        ConversionScreenParts::textsOf(
            FileSplitterMergerModel::allTabs(),
            [](Tab tab) { return AppLocalization::string(FileSplitterMergerModel::titleKey(tab)); }),
        QStringLiteral("file-tools.操作模式"),
        [this](int id) { m_model->setTab(FileSplitterMergerModel::allTabs().value(id, Tab::Split)); }, content);
    m_tabs = tabs->group();
    column->addWidget(tabs);

    // The four keys are the pick button's title before and after a pick, then the action button's
    // title when idle and while running. They must be set before beginLane() and finishLane(),
    // which read them to label the buttons.
    m_split = {QStringLiteral("file-tools.选择要切分的大文件"), QStringLiteral("file-tools.重新选择大文件"),
               QStringLiteral("file-tools.开始切分文件"), QStringLiteral("file-tools.正在切分…")};
    beginLane(
        m_split, QStringLiteral("split"), QStringLiteral("doc.badge.plus"), [this] { pickSplitSource(); }, content);
    buildSplitCards();
    finishLane(m_split, QStringLiteral("split"), QStringLiteral("scissors"), [this] { m_model->executeSplit(); });
    column->addWidget(m_split.section);
    m_merge = {QStringLiteral("file-tools.选择要合并的分卷文件（可多选）"), QStringLiteral("file-tools.重新选择分卷"),
               QStringLiteral("file-tools.合并拼装还原"), QStringLiteral("file-tools.正在合并…")};
    beginLane(
        m_merge, QStringLiteral("merge"), QStringLiteral("folder.badge.plus"), [this] { pickMergeSources(); }, content);
    buildMergeCards();
    finishLane(m_merge, QStringLiteral("merge"), QStringLiteral("square.and.arrow.down.on.square"),
               [this] { m_model->executeMerge(); });
    column->addWidget(m_merge.section);
    // Both lanes share this one slot, placed below the two sections; it hides when there is
    // nothing to show. The stretch after it takes the spare height, so the cards stay at the top.
    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content);
    column->addStretch(1);
}

// Creates the part of a lane that comes before its cards. Only the pick button sits directly in
// the section; everything else goes into lane.details, so renderLane() can hide it all with one
// call until a file is picked. The caller fills lane.cards next.
void FileSplitterMergerView::beginLane(Lane& lane, const QString& side, const QString& pickSymbol,
                                       std::function<void()> pick, QWidget* parent)
{
    // The side, "split" or "merge", keeps the object names of the two lanes apart: the pick
    // buttons become "file-splitter-merger-split-pick" and "file-splitter-merger-merge-pick".
    const QString name = QStringLiteral("file-splitter-merger-") + side;
    lane.section = WidgetStyle::namedWidget(name, parent);
    auto* layout = WidgetStyle::columnLayout(lane.section, 20);
    lane.pick = PrimaryToolActionButton::named(name + QStringLiteral("-pick"), lane.pickKey, pickSymbol,
                                               AppTheme::teal(), std::move(pick), lane.section);
    layout->addWidget(lane.pick);
    lane.details = new QWidget(lane.section);
    lane.cards = WidgetStyle::columnLayout(lane.details, 20);
    layout->addWidget(lane.details);
}

// Adds the progress card and the action button to lane.cards, so they land below whatever cards
// the caller has put there. The labels start without text, since renderLane() fills them from the
// model.
void FileSplitterMergerView::finishLane(Lane& lane, const QString& side, const QString& actionSymbol,
                                        std::function<void()> run)
{
    const QString name = QStringLiteral("file-splitter-merger-%1-progress").arg(side);
    const QColor accent = splitterAccent();
    lane.progress = WidgetStyle::namedWidget(name, lane.details);
    auto* layout = ConversionScreenParts::cardColumn(lane.progress, accent);
    auto* head = new QHBoxLayout;
    lane.progressTitle = ConversionScreenParts::namedLabel(
        name + QStringLiteral("-title"), AppFont::font(AppFont::kSubheadline), AppTheme::ink(), lane.progress);
    head->addWidget(lane.progressTitle, 1);
    lane.percent = ConversionScreenParts::namedLabel(
        name + QStringLiteral("-percent"), AppFont::font(AppFont::kSubheadline, QFont::Bold), accent, lane.progress);
    head->addWidget(lane.percent);
    auto* cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), lane.progress);
    cancel->setObjectName(name + QStringLiteral("-cancel"));
    // The button goes straight to the model. The progress card does not disappear on the click; it
    // stays until the model reports the run as ended and renderLane() hides it.
    connect(cancel, &QPushButton::clicked, m_model, &FileSplitterMergerModel::cancel);
    head->addWidget(cancel);
    layout->addLayout(head);
    lane.bar = ConversionScreenParts::progressBar(accent, QStringLiteral("file-tools.分卷大小"), lane.progress);
    layout->addWidget(lane.bar);
    lane.cards->addWidget(lane.progress);
    lane.action =
        PrimaryToolActionButton::named(QStringLiteral("file-splitter-merger-%1-action").arg(side), lane.actionKey,
                                       actionSymbol, AppTheme::teal(), std::move(run), lane.details);
    lane.cards->addWidget(lane.action);
}

// Fills the split lane with two cards: the chosen file, and the part size with its estimate. File
// name, file size and estimate start empty and get their text in render().
void FileSplitterMergerView::buildSplitCards()
{
    QVBoxLayout* details = m_split.cards;
    auto* fileCard = WidgetStyle::namedWidget(QStringLiteral("file-splitter-merger-file"), m_split.details);
    auto* file = ConversionScreenParts::cardColumn(fileCard, splitterAccent());
    file->addLayout(ConversionScreenParts::symbolHeading(
        QStringLiteral("doc.fill"), 17, QStringLiteral("file-tools.已选文件"), splitterAccent(), fileCard));
    m_splitName = ConversionScreenParts::fileNameLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                                       AppTheme::ink(), fileCard);
    m_splitName->setObjectName(QStringLiteral("file-splitter-merger-split-name"));
    file->addWidget(m_splitName);
    m_splitSize = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), fileCard);
    file->addWidget(m_splitSize);
    details->addWidget(fileCard);

    auto* sizeCard = WidgetStyle::namedWidget(QStringLiteral("file-splitter-merger-size"), m_split.details);
    auto* size = ConversionScreenParts::cardColumn(sizeCard, splitterAccent(), 10);
    size->addWidget(
        ConversionScreenParts::headline(QStringLiteral("file-tools.单分卷上限大小"), AppTheme::ink(), sizeCard));
    // Works like the tabs: the id is an index into allPresets(), which also supplies the labels,
    // so the order of that list is the order on screen. An id outside it falls back to MB25, the
    // model's own default.
    SegmentedControl* presets = splitterSegments(
        QStringLiteral("file-splitter-merger-preset"),
        ConversionScreenParts::textsOf(FileSplitterMergerModel::allPresets(), &FileSplitterMergerModel::presetTitle),
        QStringLiteral("file-tools.分卷大小"),
        [this](int id) { m_model->setPreset(FileSplitterMergerModel::allPresets().value(id, Preset::MB25)); },
        sizeCard);
    m_presets = presets->group();
    size->addWidget(presets);
    // The field and its two labels sit in a widget of their own, so render() can show or hide the
    // row as a whole when the Custom preset is chosen or left.
    m_customRow = new QWidget(sizeCard);
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    const QString customLabel = AppLocalization::string(QStringLiteral("file-tools.自定义大小:"));
    custom->addWidget(
        WidgetStyle::textLabel(customLabel, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), m_customRow));
    m_customField = new QLineEdit(m_customRow);
    m_customField->setObjectName(QStringLiteral("file-splitter-merger-custom"));
    m_customField->setPlaceholderText(QStringLiteral("MB"));
    m_customField->setAccessibleName(customLabel);
    m_customField->setFixedWidth(80);
    // This is only a hint to on-screen keyboards; other text can still be typed or pasted. The
    // model accepts any text and uses 20 MiB for what it cannot parse.
    m_customField->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited fires for the user's edits but not for setText(), so the text that render()
    // writes into the field does not come back to the model as a new edit.
    connect(m_customField, &QLineEdit::textEdited, m_model, &FileSplitterMergerModel::setCustomMBText);
    custom->addWidget(m_customField);
    custom->addWidget(WidgetStyle::textLabel(QStringLiteral("MB"), AppFont::font(AppFont::kSubheadline),
                                             AppTheme::ink(), m_customRow));
    custom->addStretch(1);
    size->addWidget(m_customRow);
    m_estimate = ConversionScreenParts::wrappedNote(QStringLiteral("file-splitter-merger-estimate"),
                                                    AppTheme::mutedInk(), sizeCard);
    size->addWidget(m_estimate);
    details->addWidget(sizeCard);
}

// Builds the list card with its heading only. m_mergeRows stays empty here; renderMergeList() adds
// one row for each picked part and clears the rows when the picks change.
void FileSplitterMergerView::buildMergeCards()
{
    auto* listCard = WidgetStyle::namedWidget(QStringLiteral("file-splitter-merger-parts"), m_merge.details);
    auto* list = ConversionScreenParts::cardColumn(listCard, splitterAccent());
    auto* head = new QHBoxLayout;
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc.on.doc.fill"), 17, splitterAccent(), listCard));
    m_mergeCount = ConversionScreenParts::namedLabel(QStringLiteral("file-splitter-merger-parts-count"),
                                                     AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                                     splitterAccent(), listCard);
    head->addWidget(m_mergeCount, 1);
    list->addLayout(head);
    m_mergeRows = new QVBoxLayout;
    list->addLayout(m_mergeRows);
    m_merge.cards->addWidget(listCard);
}

void FileSplitterMergerView::pickSplitSource()
{
    const QString path =
        QFileDialog::getOpenFileName(this, AppLocalization::string(QStringLiteral("file-tools.选择要切分的大文件")));
    // Closing the dialog without a choice keeps the earlier pick and its results; only a shown
    // error is dismissed.
    if (path.isEmpty()) {
        m_model->dismissError();
        return;
    }
    m_model->pickSplitSource({path});
}

void FileSplitterMergerView::pickMergeSources()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, AppLocalization::string(QStringLiteral("file-tools.选择要合并的分卷文件（可多选）")));
    // An empty list means the dialog was cancelled. It must not reach the model, whose
    // pickMergeSources() would replace the current parts with nothing.
    if (paths.isEmpty()) {
        m_model->dismissError();
        return;
    }
    // A new choice replaces the whole list of parts; it is not added to the earlier one.
    m_model->pickMergeSources(paths);
}

// Accepts a drag only if it holds at least one local file. Qt sends no drop for a drag that was
// not accepted here, so text or web links are turned away at this point.
void FileSplitterMergerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!PhotoPickerCard::droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// The tab on screen decides what a drop means. On the split tab the model uses the first file and
// ignores the rest; on the merge tab all dropped files become the new list of parts.
void FileSplitterMergerView::dropEvent(QDropEvent* event)
{
    const QStringList paths = PhotoPickerCard::droppedLocalFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    if (m_model->state().tab == Tab::Split)
        m_model->pickSplitSource(paths);
    else
        m_model->pickMergeSources(paths);
}

// Brings every widget in line with the model's state. It also runs for progress reports, so its
// steps must be cheap to repeat and must not disturb what the user is typing.
void FileSplitterMergerView::render()
{
    const FileSplitterMergerModel::State& s = m_model->state();
    m_tabs->button(int(FileSplitterMergerModel::allTabs().indexOf(s.tab)))->setChecked(true);
    // Only the section of the current tab is visible, yet both lanes are filled below, so the
    // hidden one is already up to date when the tab changes.
    m_split.section->setVisible(s.tab == Tab::Split);
    m_merge.section->setVisible(s.tab == Tab::Merge);

    renderLane(m_split, s.splitSource.has_value());
    // Without a source the name and size keep their old text, which is not seen because
    // renderLane() has hidden the cards around them.
    if (s.splitSource) {
        m_splitName->setText(QFileInfo(*s.splitSource).fileName());
        m_splitSize->setText(ByteCountFormatter::fileSizeString(*s.splitSource));
    }
    m_presets->button(int(FileSplitterMergerModel::allPresets().indexOf(s.selectedPreset)))->setChecked(true);
    m_customRow->setVisible(s.selectedPreset == Preset::Custom);
    // setText() moves the cursor to the end and clears the undo history, so the field is written
    // only when its text really differs. While the user types, the model already holds the same
    // text and the field is left alone.
    if (m_customField->text() != s.customMBText)
        m_customField->setText(s.customMBText);
    m_estimate->setText(m_model->estimateText());
    renderLane(m_merge, !s.mergeSources.isEmpty());
    renderMergeList();
    renderResult();

    followError();
}

// Applies the picked and running states to one lane. Both lanes read the same progress values,
// since the model has one job at a time for the two of them.
void FileSplitterMergerView::renderLane(const Lane& lane, bool picked)
{
    const FileSplitterMergerModel::State& s = m_model->state();
    lane.pick->setTitle(picked ? lane.repickKey : lane.pickKey);
    lane.details->setVisible(picked);
    lane.progress->setVisible(s.isProcessing);
    lane.progressTitle->setText(m_model->progressTitle());
    lane.percent->setText(m_model->percentText());
    // The bar counts in thousandths: a progress of 0.375 becomes 375. The clamp keeps a fraction
    // slightly outside 0 to 1 within the range 0 to 1000.
    lane.bar->setValue(int(std::clamp(s.progressValue, 0.0, 1.0) * 1000));
    lane.action->setTitle(s.isProcessing ? lane.runningKey : lane.actionKey);
    // The action is disabled for the length of a run. The model refuses a second start as well, so
    // this mainly shows the user that the job is busy.
    lane.action->setActionDisabled(s.isProcessing);
    lane.action->setLoading(s.isProcessing);
}

void FileSplitterMergerView::renderMergeList()
{
    const FileSplitterMergerModel::State& s = m_model->state();
    m_mergeCount->setText(
        AppLocalization::format(QStringLiteral("file-tools.merge.selected"), {qlonglong(s.mergeSources.size())}));
    // Render runs often during a job, so the rows are rebuilt only when the picked list differs
    // from the one last shown. Building a row also asks for the file's size, so an unchanged list
    // keeps the sizes read when its rows were made.
    if (m_shownParts == s.mergeSources)
        return;
    // Remembers the list in picking order, as the model holds it, although the rows below are
    // sorted by name. Comparing the sorted list with the model's would rebuild the rows for
    // nothing whenever the two orders differ.
    m_shownParts = s.mergeSources;
    WidgetStyle::clearLayout(m_mergeRows);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(AppFont::kFootnote);
    // A layout cannot be the parent of a label, so the row labels are created as children of the
    // card that holds the heading.
    QWidget* card = m_mergeCount->parentWidget();
    for (const QString& path : m_model->displayedMergeSources()) {
        auto* row = new QHBoxLayout;
        auto* name = ConversionScreenParts::fileNameLabel(QFileInfo(path).fileName(), mono, AppTheme::ink(), card);
        // The row shows only the file name; the tooltip gives the full path, which tells apart
        // parts of the same name from different folders.
        name->setToolTip(path);
        row->addWidget(name, 1);
        row->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileSizeString(path),
                                              AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card));
        m_mergeRows->addLayout(row);
    }
}

// Chooses the outputs that belong to the current tab. A split lists all its parts and a merge its
// single file; with neither, paths stays empty and the slot hides.
void FileSplitterMergerView::renderResult()
{
    const FileSplitterMergerModel::State& s = m_model->state();
    QStringList paths;
    QString title;
    if (s.tab == Tab::Split && !s.splitResults.isEmpty()) {
        paths = s.splitResults;
        title = AppLocalization::formatCount(paths.size(), QStringLiteral("file-tools.split.done.one"),
                                             QStringLiteral("file-tools.split.done"), {qlonglong(paths.size())});
    } else if (s.tab == Tab::Merge && s.mergedResult) {
        paths = {*s.mergedResult};
        title = QStringLiteral("file-tools.分卷合并完成");
    }
    // A retry runs the job the card came from.
    const auto run =
        s.tab == Tab::Split ? &FileSplitterMergerModel::executeSplit : &FileSplitterMergerModel::executeMerge;
    // Called on each render, even with empty paths, because that is how a card from an earlier run
    // or the other tab is taken away.
    m_resultSlot->present(paths, title, std::nullopt, ConversionScreenParts::rerun(m_model, run),
                          QStringLiteral("file-splitter-merger-result"));
}
