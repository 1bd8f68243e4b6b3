#include "Features/Documents/Scanner/DocumentScanCorrectionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/BatchQueueCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace {

QString scanCorrectionKey(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

QString scanCorrectionEscaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

DocumentScanCorrectionView::DocumentScanCorrectionView(QWidget* parent) : DocumentScanCorrectionView(nullptr, parent) {}

DocumentScanCorrectionView::DocumentScanCorrectionView(DocumentScanCorrectionModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model ? model : new DocumentScanCorrectionModel(HistoryContainer::sharedMainContext(), this))
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("scan-correct-view"));
    setWindowTitle(scanCorrectionKey("tool.scan-correct.title"));
    build();
    connect(m_model, &DocumentScanCorrectionModel::stateChanged, this, &DocumentScanCorrectionView::render);
    render();
}

QString DocumentScanCorrectionView::imageNameFilter()
{
    QStringList patterns;
    for (const QString& extension : DocumentScanBatchEngine::allowedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return scanCorrectionKey("mac-scancorrect.import.filter") + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

void DocumentScanCorrectionView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("scan-correct-scroll"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(content);
    page->setMaximumWidth(900);
    outer->addWidget(page, 1, Qt::AlignLeft | Qt::AlignTop);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* hero = new QWidget(page);
    hero->setObjectName(QStringLiteral("scan-correct-hero"));
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(6);
    auto* title = WidgetStyle::textLabel(scanCorrectionKey("tool.scan-correct.title"), AppFont::font(28, QFont::Bold),
                                         AppTheme::ink(), hero);
    title->setWordWrap(true);
    heroColumn->addWidget(title);
    auto* subtitle = WidgetStyle::textLabel(scanCorrectionKey("mac-scancorrect.hero.subtitle"), AppFont::font(16),
                                            AppTheme::mutedInk(), hero);
    subtitle->setWordWrap(true);
    heroColumn->addWidget(subtitle);
    column->addWidget(hero);

    column->addWidget(buildControlCard(page));
    m_queueCard = new BatchQueueCard(QStringLiteral("scan-correct"), QStringLiteral("photo.stack"),
                                     QStringLiteral("result"), 170, page);
    connect(m_queueCard, &BatchQueueCard::importRequested, this, &DocumentScanCorrectionView::chooseImages);
    connect(m_queueCard, &BatchQueueCard::dropTargetedChanged, m_model, &DocumentScanCorrectionModel::setDropTargeted);
    // Drops stay possible during a run; the new rows wait for the next one.
    connect(m_queueCard, &BatchQueueCard::filesDropped, m_model, &DocumentScanCorrectionModel::enqueue);
    column->addWidget(m_queueCard);
    column->addWidget(buildRunArea(page));
    column->addWidget(buildSummaryCard(page));

    m_errorLine = new QWidget(page);
    m_errorLine->setObjectName(QStringLiteral("scan-correct-error"));
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                                 AppTheme::systemOrange(), m_errorLine));
    m_errorText = WidgetStyle::textLabel({}, AppFont::font(16), AppTheme::systemOrange(), m_errorLine);
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    column->addWidget(m_errorLine);
    column->addStretch(1);
}

QWidget* DocumentScanCorrectionView::buildControlCard(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("scan-correct-controls"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);

    auto* segments = new QWidget(card);
    segments->setObjectName(QStringLiteral("scan-correct-filter"));
    segments->setAccessibleName(scanCorrectionKey("mac-scancorrect.filter"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_filterGroup = new QButtonGroup(segments);
    const QList<DocumentFilterMode>& modes = DocumentFilterModes::allCases();
    for (int i = 0; i < modes.size(); ++i) {
        const DocumentFilterMode mode = modes[i];
        const QString label = DocumentFilterModes::title(mode);
        auto* button = new QPushButton(scanCorrectionEscaped(label), segments);
        button->setObjectName(QStringLiteral("scan-correct-filter-") + DocumentFilterModes::rawValue(mode));
        button->setAccessibleName(label);
        button->setCheckable(true);
        m_filterGroup->addButton(button, i);
        segmentRow->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this, mode] { m_model->setFilterMode(mode); });
    }
    column->addWidget(segments);

    auto* options = new QHBoxLayout;
    m_lanesLabel = WidgetStyle::textLabel({}, AppFont::font(16), AppTheme::ink(), card);
    options->addWidget(m_lanesLabel);
    m_lanes = new QSpinBox(card);
    m_lanes->setObjectName(QStringLiteral("scan-correct-lanes"));
    m_lanes->setRange(1, 4);
    m_lanes->setSingleStep(1);
    connect(m_lanes, &QSpinBox::valueChanged, m_model, &DocumentScanCorrectionModel::setLaneCount);
    options->addWidget(m_lanes);
    options->addStretch(1);
    m_outputButton = new QPushButton(card);
    m_outputButton->setObjectName(QStringLiteral("scan-correct-output"));
    m_outputButton->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("folder"), 16, 6, AppTheme::ink(),
                                                       devicePixelRatioF()));
    m_outputButton->setFont(AppFont::font(16));
    connect(m_outputButton, &QPushButton::clicked, this, &DocumentScanCorrectionView::chooseOutputDirectory);
    options->addWidget(m_outputButton);
    column->addLayout(options);
    return card;
}

QWidget* DocumentScanCorrectionView::buildRunArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    m_running = new QWidget(area);
    m_running->setObjectName(QStringLiteral("scan-correct-running"));
    auto* running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    const QString runningText = scanCorrectionKey("mac-scancorrect.running");
    running->addWidget(WidgetStyle::textLabel(runningText, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_running));
    auto* spinner = new QProgressBar(m_running);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(runningText);
    running->addWidget(spinner);
    const QString cancelText = scanCorrectionKey("mac-batch.action.cancel");
    auto* cancel = new QPushButton(scanCorrectionEscaped(cancelText), m_running);
    cancel->setObjectName(QStringLiteral("scan-correct-cancel"));
    cancel->setAccessibleName(cancelText);
    cancel->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("xmark.circle"), 16, 6, AppTheme::systemRed(),
                                               devicePixelRatioF()));
    cancel->setMinimumHeight(40);
    connect(cancel, &QPushButton::clicked, m_model, &DocumentScanCorrectionModel::cancelRun);
    running->addWidget(cancel);
    column->addWidget(m_running);

    m_action = new PrimaryToolActionButton(QStringLiteral("mac-scancorrect.cta.idle"), QStringLiteral("doc.viewfinder"),
                                           AppTheme::teal(), area);
    m_action->setObjectName(QStringLiteral("scan-correct-run"));
    m_action->setAction([this] { m_model->startRun(); });
    column->addWidget(m_action);
    return area;
}

QWidget* DocumentScanCorrectionView::buildSummaryCard(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("scan-correct-summary"));
    auto* row = new QHBoxLayout;
    row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.seal.fill"), 18, AppTheme::teal(), card));
    m_summaryText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card);
    m_summaryText->setObjectName(QStringLiteral("scan-correct-summary-text"));
    m_summaryText->setWordWrap(true);
    row->addWidget(m_summaryText, 1);
    const QString revealText = scanCorrectionKey("mac-batch.reveal.finder");
    m_reveal = new QPushButton(scanCorrectionEscaped(revealText), card);
    m_reveal->setObjectName(QStringLiteral("scan-correct-reveal"));
    m_reveal->setAccessibleName(revealText);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_model->state().firstOutputPath)
            FileManagerReveal::reveal(*m_model->state().firstOutputPath);
    });
    row->addWidget(m_reveal);
    card->contentLayout()->addLayout(row);
    m_summary = card;
    return card;
}

void DocumentScanCorrectionView::chooseImages()
{
    if (m_model->state().isRunning)
        return;
    QFileDialog dialog(this, scanCorrectionKey("mac-scancorrect.drop.idle"));
    dialog.setObjectName(QStringLiteral("scan-correct-image-chooser"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(imageNameFilter());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_model->enqueue(dialog.selectedFiles());
}

void DocumentScanCorrectionView::chooseOutputDirectory()
{
    if (m_model->state().isRunning)
        return;
    QFileDialog dialog(this, scanCorrectionKey("mac-scancorrect.output.choose"));
    dialog.setObjectName(QStringLiteral("scan-correct-folder-chooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList picked = dialog.selectedFiles();
    m_model->setOutputDirectory(picked.isEmpty() ? std::nullopt : std::optional<QString>(picked.first()));
}

void DocumentScanCorrectionView::render()
{
    const DocumentScanCorrectionModel::State& s = m_model->state();
    m_filterGroup->button(int(DocumentFilterModes::allCases().indexOf(s.filterMode)))->setChecked(true);
    for (QAbstractButton* button : m_filterGroup->buttons())
        button->setEnabled(!s.isRunning);
    {
        const QSignalBlocker blockLanes(m_lanes);
        m_lanes->setValue(s.laneCount);
    }
    m_lanes->setEnabled(!s.isRunning);
    m_lanesLabel->setText(m_model->lanesText());
    m_lanes->setAccessibleName(m_model->lanesText());
    // The spin box's own text field speaks with the same name.
    if (auto* field = m_lanes->findChild<QLineEdit*>())
        field->setAccessibleName(m_model->lanesText());
    const QString outputText = m_model->outputDirectoryText();
    m_outputButton->setText(scanCorrectionEscaped(outputText));
    m_outputButton->setAccessibleName(outputText);
    m_outputButton->setToolTip(s.outputDirectory.value_or(QString()));
    m_outputButton->setEnabled(!s.isRunning);

    m_queueCard->setDropZone(scanCorrectionKey(s.isDropTargeted ? "mac-batch.drop.release" : "mac-scancorrect.drop.idle"),
                             s.isDropTargeted, !s.isRunning);
    QList<BatchQueueCard::Row> rows;
    for (const auto& image : s.queue)
        rows << BatchQueueCard::Row{image.id, image.path, image.size, image.progress, image.status, image.resultText};
    m_queueCard->setRows(rows);

    m_running->setVisible(s.isRunning);
    m_action->setVisible(!s.isRunning);
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.queue.isEmpty());

    m_summary->setVisible(s.summaryText.has_value());
    m_summaryText->setText(s.summaryText.value_or(QString()));
    m_reveal->setVisible(s.firstOutputPath.has_value());

    m_errorLine->setVisible(s.errorMessage.has_value());
    m_errorText->setText(s.errorMessage.value_or(QString()));
}
