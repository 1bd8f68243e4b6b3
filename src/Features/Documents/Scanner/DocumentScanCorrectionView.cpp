/*
 * Builds the batch screen once and afterwards copies the model's state into its widgets. Clicks,
 * drops and dialog choices go to the model and change no widget state that matters here; the
 * model's change then leads to render(), which redraws everything from that state. The controls
 * therefore cannot drift from the model, even when it refuses a change. The page frame supplies
 * the lanes control and the start and cancel signals, while the queue card supplies imports and
 * drops.
 */
#include "Features/Documents/Scanner/DocumentScanCorrectionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/BatchQueueCard.h"
#include "Shared/Components/BatchToolPage.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace {

QString scanCorrectionKey(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

// Qt reads a single "&" in button text as a shortcut marker, so a folder named "R&D" must be
// written "R&&D" to show its name in full.
QString scanCorrectionEscaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

DocumentScanCorrectionView::DocumentScanCorrectionView(DocumentScanCorrectionModel* model, QWidget* parent)
    : DocumentToolView(model, parent)
{
    present(QStringLiteral("scan-correct-view"), QStringLiteral("tool.scan-correct.title"));
}

QString DocumentScanCorrectionView::imageNameFilter()
{
    QStringList patterns;
    // Each extension goes in twice, as "*.png *.PNG" and so on, because a name filter may be
    // matched with regard to case. The patterns must stand in parentheses after the label,
    // separated by spaces, for QFileDialog to recognise them.
    for (const QString& extension : DocumentScanBatchEngine::allowedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return scanCorrectionKey("mac-scancorrect.import.filter") + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

void DocumentScanCorrectionView::build()
{
    // The frame has to exist before the control card is built, since buildControlCard() asks it
    // for the lanes control; its page is also the parent of both cards.
    m_frame = new BatchToolPage(this, {.prefix = QStringLiteral("scan-correct"),
                                       .toolId = QStringLiteral("scan-correct"),
                                       .titleKey = QStringLiteral("tool.scan-correct.title"),
                                       .subtitleKey = QStringLiteral("mac-scancorrect.hero.subtitle"),
                                       .runningText = scanCorrectionKey("mac-scancorrect.running"),
                                       .actionKey = QStringLiteral("mac-scancorrect.cta.idle"),
                                       .actionSymbol = QStringLiteral("doc.viewfinder")});
    QWidget* page = m_frame->page();
    m_frame->column()->addWidget(buildControlCard(page));
    m_queueCard = new BatchQueueCard(QStringLiteral("scan-correct"), QStringLiteral("photo.stack"),
                                     QStringLiteral("result"), 170, page);
    connect(m_queueCard, &BatchQueueCard::importRequested, this, &DocumentScanCorrectionView::chooseImages);
    connect(m_queueCard, &BatchQueueCard::dropTargetedChanged, m_model, &DocumentScanCorrectionModel::setDropTargeted);
    // Drops stay possible during a run; the new rows wait for the next one.
    connect(m_queueCard, &BatchQueueCard::filesDropped, m_model, &DocumentScanCorrectionModel::enqueue);
    // The queue card joins the column after the controls and before finish() is called, which sets
    // their order on the page.
    m_frame->column()->addWidget(m_queueCard);
    m_frame->finish();
    connect(m_frame, &BatchToolPage::startRequested, m_model, &DocumentScanCorrectionModel::startRun);
    connect(m_frame, &BatchToolPage::cancelRequested, m_model, &DocumentScanCorrectionModel::cancelRun);
}

QWidget* DocumentScanCorrectionView::buildControlCard(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("scan-correct-controls"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);

    // The program's segmented control, each segment named after its mode.
    const QList<DocumentFilterMode>& modes = DocumentFilterModes::allCases();
    QStringList titles;
    for (const DocumentFilterMode mode : modes)
        titles << DocumentFilterModes::title(mode);
    auto* segments = new SegmentedControl(QStringLiteral("scan-correct-filter"),
                                          scanCorrectionKey("mac-scancorrect.filter"), titles, card);
    for (int i = 0; i < modes.size(); ++i) {
        const DocumentFilterMode mode = modes[i];
        segments->segment(i)->setObjectName(QStringLiteral("scan-correct-filter-")
                                            + DocumentFilterModes::rawValue(mode));
        // The mode is captured by value, as the loop variable is gone by the time a click comes.
        // The click signal is used because it does not fire when render() checks a button from
        // code, so a redraw never feeds back into the model.
        connect(segments->segment(i), &QPushButton::clicked, this, [this, mode] { m_model->setFilterMode(mode); });
    }
    // Taken from the first segment, so the list of modes must not be empty. The group is kept so
    // that render() can reach the buttons.
    m_filterGroup = segments->segment(0)->group();
    column->addWidget(segments);

    auto* options = new QHBoxLayout;
    // The callback only passes the number on; the model decides whether it is taken, and
    // renderLanes() shows the outcome.
    m_frame->addLanesControl(options, card, [this](int count) { m_model->setLaneCount(count); });
    options->addStretch(1);
    m_outputButton = new QPushButton(card);
    m_outputButton->setObjectName(QStringLiteral("scan-correct-output"));
    m_outputButton->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("folder"), 16, 6, AppTheme::teal(), devicePixelRatioF()));
    // The width of 22 is the 16 of the symbol plus the 6 of the gap drawn into the icon; a
    // narrower size would shrink the symbol.
    m_outputButton->setIconSize(QSize(22, 16));
    m_outputButton->setCursor(Qt::PointingHandCursor);
    m_outputButton->setFont(AppFont::font(AppFont::kSubheadline, QFont::Medium));
    // A secondary action in the program's tinted look, not the platform's framed button.
    m_outputButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                       " padding: 8px 14px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.12),
                 WidgetStyle::rgba(AppTheme::mutedInk(), 0.6)));
    connect(m_outputButton, &QPushButton::clicked, this, &DocumentScanCorrectionView::chooseOutputDirectory);
    options->addWidget(m_outputButton);
    column->addLayout(options);
    return card;
}

std::optional<QStringList> DocumentScanCorrectionView::askForPaths(const char* titleKey, const QString& objectName,
                                                                   bool folder)
{
    // Checked before the dialog opens, so a run blocks both choosers, although dropping files
    // stays possible.
    if (m_model->state().isRunning)
        return std::nullopt;
    QFileDialog dialog(this, scanCorrectionKey(titleKey));
    dialog.setObjectName(objectName);
    // A folder choice offers directories alone; an image choice allows several existing files at
    // once, limited by the name filter.
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(imageNameFilter());
    }
    // No value means that nothing was chosen, which callers must keep apart from a list: they then
    // leave the model as it was.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

void DocumentScanCorrectionView::chooseImages()
{
    // The model filters the picked paths again, because a name typed into the dialog need not
    // match the filter and a photo may already be queued.
    if (const std::optional<QStringList> picked =
            askForPaths("mac-scancorrect.drop.idle", QStringLiteral("scan-correct-image-chooser"), false))
        m_model->enqueue(*picked);
}

void DocumentScanCorrectionView::chooseOutputDirectory()
{
    // Closing the dialog keeps the current folder, whereas an accepted but empty selection clears
    // it, which puts outputs beside their inputs again.
    if (const std::optional<QStringList> picked =
            askForPaths("mac-scancorrect.output.choose", QStringLiteral("scan-correct-folder-chooser"), true))
        m_model->setOutputDirectory(picked->isEmpty() ? std::nullopt : std::optional<QString>(picked->first()));
}

void DocumentScanCorrectionView::render()
{
    const DocumentScanCorrectionModel::State& s = m_model->state();
    // The group's button ids must equal the positions in allCases(). A current mode missing from
    // that list would give -1 and no button to check.
    m_filterGroup->button(int(DocumentFilterModes::allCases().indexOf(s.filterMode)))->setChecked(true);
    for (QAbstractButton* button : m_filterGroup->buttons())
        button->setEnabled(!s.isRunning);
    m_frame->renderLanes(s.laneCount, !s.isRunning);
    const QString outputText = m_model->outputDirectoryText();
    // Only the visible text is escaped. The accessible name takes the plain text, as doubled
    // ampersands would be read out there.
    m_outputButton->setText(scanCorrectionEscaped(outputText));
    m_outputButton->setAccessibleName(outputText);
    // The button shows just the folder's name, so the tooltip holds the full path; with no folder
    // chosen it is empty.
    m_outputButton->setToolTip(s.outputDirectory.value_or(QString()));
    m_outputButton->setEnabled(!s.isRunning);

    // The last argument turns off during a run, in step with askForPaths(), which opens no dialog
    // then.
    m_queueCard->setDropZone(
        scanCorrectionKey(s.isDropTargeted ? "mac-batch.drop.release" : "mac-scancorrect.drop.idle"), s.isDropTargeted,
        !s.isRunning);
    // The rows are rebuilt from the whole queue on each redraw, progress steps included. Each
    // carries its id, by which a row can be recognised from one redraw to the next.
    QList<BatchQueueCard::Row> rows;
    for (const auto& image : s.queue)
        rows << BatchQueueCard::Row{image.id, image.path, image.size, image.progress, image.status, image.resultText};
    m_queueCard->setRows(rows);

    // The frame gets the general run state and the action title, which changes with the number of
    // queued photos.
    m_frame->render(BatchToolPage::State::of(s, m_model->actionTitle()));
}
