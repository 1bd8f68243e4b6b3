#include "Features/Conversion/FileSplitterMergerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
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

// A row of checkable buttons standing in for a segmented picker.
QButtonGroup* splitterSegments(const QStringList& labels, const QString& objectPrefix, const QString& accessibleName,
                               QWidget* holder)
{
    holder->setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(holder);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(QString(labels[i]).replace(u'&', QStringLiteral("&&")), holder);
        button->setAccessibleName(labels[i]);
        button->setObjectName(objectPrefix + QString::number(i));
        button->setCheckable(true);
        group->addButton(button, i);
        row->addWidget(button, 1);
    }
    return group;
}

QLabel* splitterFileName(QWidget* parent)
{
    auto* label =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

FileSplitterMergerView::FileSplitterMergerView(QWidget* parent) : FileSplitterMergerView(nullptr, parent) {}

FileSplitterMergerView::FileSplitterMergerView(FileSplitterMergerModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model ? model : new FileSplitterMergerModel(FileSplitterMergerModel::Environment::live(), this))
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("file-splitter-merger-view"));
    setWindowTitle(AppLocalization::string(QStringLiteral("file-tools.文件切分与合并")));
    setAcceptDrops(true);
    build();
    connect(m_model, &FileSplitterMergerModel::stateChanged, this, &FileSplitterMergerView::render);
    render();
}

void FileSplitterMergerView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("file-splitter-merger-scroll"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 100);
    column->setSpacing(20);
    column->addWidget(new ToolScreenHero(
        QStringLiteral("file-tools.大文件切分与合并"),
        QStringLiteral("file-tools.将超大文件按指定大小切分为多个分卷，或把分卷无损还原拼装。"),
        QStringLiteral("scissors"), ToolCategory::Conversion, std::nullopt, FileSplitterMergerModel::toolID, content));

    auto* tabs = new QWidget(content);
    tabs->setObjectName(QStringLiteral("file-splitter-merger-tab"));
    QStringList tabLabels;
    for (Tab tab : FileSplitterMergerModel::allTabs())
        tabLabels << AppLocalization::string(FileSplitterMergerModel::titleKey(tab));
    m_tabs = splitterSegments(tabLabels, QStringLiteral("file-splitter-merger-tab-"),
                              AppLocalization::string(QStringLiteral("file-tools.操作模式")), tabs);
    connect(m_tabs, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setTab(FileSplitterMergerModel::allTabs().value(id, Tab::Split)); });
    column->addWidget(tabs);

    m_splitSection = buildSplitSection(content);
    column->addWidget(m_splitSection);
    m_mergeSection = buildMergeSection(content);
    column->addWidget(m_mergeSection);
    m_resultSlot = new QVBoxLayout;
    column->addLayout(m_resultSlot);
    column->addStretch(1);
}

QWidget* FileSplitterMergerView::buildProgressCard(const QString& objectName, QLabel** title, QLabel** percent,
                                                   QProgressBar** bar, QWidget* parent)
{
    const QColor accent = splitterAccent();
    auto* card = new QWidget(parent);
    card->setObjectName(objectName);
    ToolSurface::apply(card, accent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    *title = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card);
    (*title)->setObjectName(objectName + QStringLiteral("-title"));
    head->addWidget(*title, 1);
    QFont percentFont = AppFont::font(AppFont::kSubheadline, QFont::Bold);
    *percent = WidgetStyle::textLabel({}, percentFont, accent, card);
    (*percent)->setObjectName(objectName + QStringLiteral("-percent"));
    head->addWidget(*percent);
    auto* cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), card);
    cancel->setObjectName(objectName + QStringLiteral("-cancel"));
    connect(cancel, &QPushButton::clicked, m_model, &FileSplitterMergerModel::cancel);
    head->addWidget(cancel);
    layout->addLayout(head);
    *bar = new QProgressBar(card);
    (*bar)->setRange(0, 1000);
    (*bar)->setTextVisible(false);
    (*bar)->setMaximumHeight(6);
    (*bar)->setAccessibleName(AppLocalization::string(QStringLiteral("file-tools.分卷大小")));
    (*bar)->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px}"
                                         "QProgressBar::chunk{background:%2;border-radius:3px}")
                              .arg(WidgetStyle::rgba(accent, 0.15), WidgetStyle::rgba(accent)));
    layout->addWidget(*bar);
    return card;
}

QWidget* FileSplitterMergerView::buildSplitSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("file-splitter-merger-split"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    m_splitPick = new PrimaryToolActionButton(QStringLiteral("file-tools.选择要切分的大文件"),
                                              QStringLiteral("doc.badge.plus"), AppTheme::teal(), section);
    m_splitPick->setObjectName(QStringLiteral("file-splitter-merger-split-pick"));
    m_splitPick->setAction([this] { pickSplitSource(); });
    layout->addWidget(m_splitPick);

    m_splitDetails = new QWidget(section);
    auto* details = new QVBoxLayout(m_splitDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(20);
    auto* fileCard = new QWidget(m_splitDetails);
    fileCard->setObjectName(QStringLiteral("file-splitter-merger-file"));
    ToolSurface::apply(fileCard, splitterAccent());
    auto* file = new QVBoxLayout(fileCard);
    file->setContentsMargins(16, 16, 16, 16);
    auto* fileHead = new QHBoxLayout;
    fileHead->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc.fill"), 17, splitterAccent(), fileCard));
    fileHead->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.已选文件")),
                                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), splitterAccent(),
                                               fileCard),
                        1);
    file->addLayout(fileHead);
    m_splitName = splitterFileName(fileCard);
    m_splitName->setObjectName(QStringLiteral("file-splitter-merger-split-name"));
    file->addWidget(m_splitName);
    m_splitSize = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), fileCard);
    file->addWidget(m_splitSize);
    details->addWidget(fileCard);

    auto* sizeCard = new QWidget(m_splitDetails);
    sizeCard->setObjectName(QStringLiteral("file-splitter-merger-size"));
    ToolSurface::apply(sizeCard, splitterAccent());
    auto* size = new QVBoxLayout(sizeCard);
    size->setContentsMargins(16, 16, 16, 16);
    size->setSpacing(10);
    size->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.单分卷上限大小")),
                                           AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                           sizeCard));
    auto* presets = new QWidget(sizeCard);
    presets->setObjectName(QStringLiteral("file-splitter-merger-preset"));
    QStringList presetLabels;
    for (Preset preset : FileSplitterMergerModel::allPresets())
        presetLabels << FileSplitterMergerModel::presetTitle(preset);
    m_presets = splitterSegments(presetLabels, QStringLiteral("file-splitter-merger-preset-"),
                                 AppLocalization::string(QStringLiteral("file-tools.分卷大小")), presets);
    connect(m_presets, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setPreset(FileSplitterMergerModel::allPresets().value(id, Preset::MB25)); });
    size->addWidget(presets);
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
    m_customField->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_customField, &QLineEdit::textEdited, m_model, &FileSplitterMergerModel::setCustomMBText);
    custom->addWidget(m_customField);
    custom->addWidget(WidgetStyle::textLabel(QStringLiteral("MB"), AppFont::font(AppFont::kSubheadline),
                                             AppTheme::ink(), m_customRow));
    custom->addStretch(1);
    size->addWidget(m_customRow);
    m_estimate = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), sizeCard);
    m_estimate->setObjectName(QStringLiteral("file-splitter-merger-estimate"));
    m_estimate->setWordWrap(true);
    size->addWidget(m_estimate);
    details->addWidget(sizeCard);

    m_splitProgress = buildProgressCard(QStringLiteral("file-splitter-merger-split-progress"), &m_splitProgressTitle,
                                        &m_splitPercent, &m_splitBar, m_splitDetails);
    details->addWidget(m_splitProgress);
    m_splitAction = new PrimaryToolActionButton(QStringLiteral("file-tools.开始切分文件"), QStringLiteral("scissors"),
                                                AppTheme::teal(), m_splitDetails);
    m_splitAction->setObjectName(QStringLiteral("file-splitter-merger-split-action"));
    m_splitAction->setAction([this] { m_model->executeSplit(); });
    details->addWidget(m_splitAction);
    layout->addWidget(m_splitDetails);
    return section;
}

QWidget* FileSplitterMergerView::buildMergeSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("file-splitter-merger-merge"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    m_mergePick = new PrimaryToolActionButton(QStringLiteral("file-tools.选择要合并的分卷文件（可多选）"),
                                              QStringLiteral("folder.badge.plus"), AppTheme::teal(), section);
    m_mergePick->setObjectName(QStringLiteral("file-splitter-merger-merge-pick"));
    m_mergePick->setAction([this] { pickMergeSources(); });
    layout->addWidget(m_mergePick);

    m_mergeDetails = new QWidget(section);
    auto* details = new QVBoxLayout(m_mergeDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(20);
    auto* listCard = new QWidget(m_mergeDetails);
    listCard->setObjectName(QStringLiteral("file-splitter-merger-parts"));
    ToolSurface::apply(listCard, splitterAccent());
    auto* list = new QVBoxLayout(listCard);
    list->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc.on.doc.fill"), 17, splitterAccent(), listCard));
    m_mergeCount =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), splitterAccent(), listCard);
    m_mergeCount->setObjectName(QStringLiteral("file-splitter-merger-parts-count"));
    head->addWidget(m_mergeCount, 1);
    list->addLayout(head);
    m_mergeRows = new QVBoxLayout;
    list->addLayout(m_mergeRows);
    details->addWidget(listCard);

    m_mergeProgress = buildProgressCard(QStringLiteral("file-splitter-merger-merge-progress"), &m_mergeProgressTitle,
                                        &m_mergePercent, &m_mergeBar, m_mergeDetails);
    details->addWidget(m_mergeProgress);
    m_mergeAction = new PrimaryToolActionButton(QStringLiteral("file-tools.合并拼装还原"),
                                                QStringLiteral("square.and.arrow.down.on.square"), AppTheme::teal(),
                                                m_mergeDetails);
    m_mergeAction->setObjectName(QStringLiteral("file-splitter-merger-merge-action"));
    m_mergeAction->setAction([this] { m_model->executeMerge(); });
    details->addWidget(m_mergeAction);
    layout->addWidget(m_mergeDetails);
    return section;
}

void FileSplitterMergerView::pickSplitSource()
{
    const QString path =
        QFileDialog::getOpenFileName(this, AppLocalization::string(QStringLiteral("file-tools.选择要切分的大文件")));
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
    if (paths.isEmpty()) {
        m_model->dismissError();
        return;
    }
    m_model->pickMergeSources(paths);
}

void FileSplitterMergerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!PhotoPickerCard::droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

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

void FileSplitterMergerView::render()
{
    const FileSplitterMergerModel::State& s = m_model->state();
    m_tabs->button(int(FileSplitterMergerModel::allTabs().indexOf(s.tab)))->setChecked(true);
    m_splitSection->setVisible(s.tab == Tab::Split);
    m_mergeSection->setVisible(s.tab == Tab::Merge);

    m_splitPick->setTitle(s.splitSource ? QStringLiteral("file-tools.重新选择大文件")
                                        : QStringLiteral("file-tools.选择要切分的大文件"));
    m_splitDetails->setVisible(s.splitSource.has_value());
    if (s.splitSource) {
        m_splitName->setText(QFileInfo(*s.splitSource).fileName());
        m_splitSize->setText(ByteCountFormatter::fileSizeString(*s.splitSource));
    }
    m_presets->button(int(FileSplitterMergerModel::allPresets().indexOf(s.selectedPreset)))->setChecked(true);
    m_customRow->setVisible(s.selectedPreset == Preset::Custom);
    if (m_customField->text() != s.customMBText)
        m_customField->setText(s.customMBText);
    m_estimate->setText(m_model->estimateText());

    const QString title = m_model->progressTitle();
    const int barValue = int(std::clamp(s.progressValue, 0.0, 1.0) * 1000);
    m_splitProgress->setVisible(s.isProcessing);
    m_splitProgressTitle->setText(title);
    m_splitPercent->setText(m_model->percentText());
    m_splitBar->setValue(barValue);
    m_splitAction->setTitle(s.isProcessing ? QStringLiteral("file-tools.正在切分…")
                                           : QStringLiteral("file-tools.开始切分文件"));
    m_splitAction->setActionDisabled(s.isProcessing);
    m_splitAction->setLoading(s.isProcessing);

    m_mergePick->setTitle(s.mergeSources.isEmpty() ? QStringLiteral("file-tools.选择要合并的分卷文件（可多选）")
                                                   : QStringLiteral("file-tools.重新选择分卷"));
    m_mergeDetails->setVisible(!s.mergeSources.isEmpty());
    m_mergeProgress->setVisible(s.isProcessing);
    m_mergeProgressTitle->setText(title);
    m_mergePercent->setText(m_model->percentText());
    m_mergeBar->setValue(barValue);
    m_mergeAction->setTitle(s.isProcessing ? QStringLiteral("file-tools.正在合并…")
                                           : QStringLiteral("file-tools.合并拼装还原"));
    m_mergeAction->setActionDisabled(s.isProcessing);
    m_mergeAction->setLoading(s.isProcessing);
    renderMergeList();
    renderResult();

    ProcessingErrorView::follow(m_errorView, this, s.error, m_model);
}

void FileSplitterMergerView::renderMergeList()
{
    const FileSplitterMergerModel::State& s = m_model->state();
    m_mergeCount->setText(
        AppLocalization::format(QStringLiteral("file-tools.merge.selected"), {qlonglong(s.mergeSources.size())}));
    if (m_shownParts == s.mergeSources)
        return;
    m_shownParts = s.mergeSources;
    WidgetStyle::clearLayout(m_mergeRows);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(AppFont::kFootnote);
    QWidget* card = m_mergeCount->parentWidget();
    for (const QString& path : m_model->displayedMergeSources()) {
        auto* row = new QHBoxLayout;
        auto* name = WidgetStyle::textLabel(QFileInfo(path).fileName(), mono, AppTheme::ink(), card);
        name->setTextFormat(Qt::PlainText);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setToolTip(path);
        row->addWidget(name, 1);
        row->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileSizeString(path),
                                              AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card));
        m_mergeRows->addLayout(row);
    }
}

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
    if (paths == m_shownResult)
        return;
    m_shownResult = paths;
    WidgetStyle::discard(m_resultCard);
    m_resultCard = nullptr;
    if (paths.isEmpty())
        return;
    const bool split = s.tab == Tab::Split;
    m_resultCard = new ProcessingResultCard(
        paths, title, std::nullopt,
        [model = QPointer<FileSplitterMergerModel>(m_model), split] {
            if (!model)
                return;
            if (split)
                model->executeSplit();
            else
                model->executeMerge();
        },
        this);
    m_resultCard->setObjectName(QStringLiteral("file-splitter-merger-result"));
    m_resultSlot->addWidget(m_resultCard);
}
