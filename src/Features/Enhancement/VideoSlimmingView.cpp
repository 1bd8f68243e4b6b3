#include "Features/Enhancement/VideoSlimmingView.h"

#include "Core/Localization/AppLocalization.h"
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
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace {

QString slimmingKey(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

} // namespace

VideoSlimmingView::VideoSlimmingView(QWidget* parent) : VideoSlimmingView(nullptr, parent) {}

VideoSlimmingView::VideoSlimmingView(VideoSlimmingModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model ? model : new VideoSlimmingModel(VideoSlimmingModel::Environment::live(), this))
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("video-slimming-view"));
    setWindowTitle(slimmingKey("mac-videoslim.nav"));
    build();
    connect(m_model, &VideoSlimmingModel::stateChanged, this, &VideoSlimmingView::render);
    render();
}

void VideoSlimmingView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("video-slimming-scroll"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(content);
    page->setMaximumWidth(900);
    outer->addWidget(page, 1, Qt::AlignLeft | Qt::AlignTop);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* hero = new QWidget(page);
    hero->setObjectName(QStringLiteral("video-slimming-hero"));
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(6);
    auto* title = WidgetStyle::textLabel(slimmingKey("mac-videoslim.hero.title"), AppFont::font(28, QFont::Bold),
                                         AppTheme::ink(), hero);
    title->setWordWrap(true);
    heroColumn->addWidget(title);
    auto* subtitle = WidgetStyle::textLabel(slimmingKey("mac-videoslim.hero.subtitle"), AppFont::font(16),
                                            AppTheme::mutedInk(), hero);
    subtitle->setWordWrap(true);
    heroColumn->addWidget(subtitle);
    column->addWidget(hero);

    column->addWidget(buildControlCard(page));
    column->addWidget(buildQueueCard(page));
    column->addWidget(buildRunArea(page));
    column->addWidget(buildSummaryCard(page));

    m_errorLine = new QWidget(page);
    m_errorLine->setObjectName(QStringLiteral("video-slimming-error"));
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

QWidget* VideoSlimmingView::buildControlCard(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("video-slimming-controls"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);

    const QString qualityTitle = slimmingKey("mac-videoslim.picker.quality");
    auto* segments = new QWidget(card);
    segments->setObjectName(QStringLiteral("video-slimming-quality"));
    segments->setAccessibleName(qualityTitle);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_qualityGroup = new QButtonGroup(segments);
    for (int i = 0; i < VideoSlimmingQualities::allCases().size(); ++i) {
        const VideoSlimmingQuality quality = VideoSlimmingQualities::allCases()[i];
        const QString label = VideoSlimmingModel::qualityLabel(quality);
        auto* button = new QPushButton(QString(label).replace(u'&', QStringLiteral("&&")), segments);
        button->setObjectName(QStringLiteral("video-slimming-quality-") + VideoSlimmingQualities::rawValue(quality));
        button->setAccessibleName(label);
        button->setCheckable(true);
        m_qualityGroup->addButton(button, i);
        segmentRow->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this, quality] { m_model->setQuality(quality); });
    }
    column->addWidget(segments);

    auto* options = new QHBoxLayout;
    m_mute = new QCheckBox(QString(slimmingKey("mac-videoslim.mute")).replace(u'&', QStringLiteral("&&")), card);
    m_mute->setObjectName(QStringLiteral("video-slimming-mute"));
    m_mute->setAccessibleName(slimmingKey("mac-videoslim.mute"));
    m_mute->setFont(AppFont::font(16));
    connect(m_mute, &QCheckBox::toggled, m_model, &VideoSlimmingModel::setMuted);
    options->addWidget(m_mute);
    options->addStretch(1);
    m_lanesLabel = WidgetStyle::textLabel({}, AppFont::font(16), AppTheme::ink(), card);
    options->addWidget(m_lanesLabel);
    m_lanes = new QSpinBox(card);
    m_lanes->setObjectName(QStringLiteral("video-slimming-lanes"));
    m_lanes->setRange(1, 4);
    m_lanes->setSingleStep(1);
    connect(m_lanes, &QSpinBox::valueChanged, m_model, &VideoSlimmingModel::setLaneCount);
    options->addWidget(m_lanes);
    column->addLayout(options);
    return card;
}

QWidget* VideoSlimmingView::buildQueueCard(QWidget* parent)
{
    m_queueCard = new BatchQueueCard(QStringLiteral("video-slimming"), QStringLiteral("arrow.down.doc.on.clipboard"),
                                     QStringLiteral("saved"), 150, parent);
    connect(m_queueCard, &BatchQueueCard::importRequested, this, &VideoSlimmingView::importFiles);
    connect(m_queueCard, &BatchQueueCard::dropTargetedChanged, m_model, &VideoSlimmingModel::setDropTargeted);
    // Drops stay possible during a batch; the new rows wait for the next one.
    connect(m_queueCard, &BatchQueueCard::filesDropped, m_model, &VideoSlimmingModel::enqueue);
    return m_queueCard;
}

QWidget* VideoSlimmingView::buildRunArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    m_running = new QWidget(area);
    m_running->setObjectName(QStringLiteral("video-slimming-running"));
    auto* running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    const QString runningText = slimmingKey("mac-videoslim.running");
    running->addWidget(WidgetStyle::textLabel(runningText, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_running));
    auto* spinner = new QProgressBar(m_running);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(runningText);
    running->addWidget(spinner);
    const QString cancelText = slimmingKey("mac-batch.action.cancel");
    auto* cancel = new QPushButton(QString(cancelText).replace(u'&', QStringLiteral("&&")), m_running);
    cancel->setObjectName(QStringLiteral("video-slimming-cancel"));
    cancel->setAccessibleName(cancelText);
    cancel->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("xmark.circle"), 16, 6, AppTheme::systemRed(),
                                               devicePixelRatioF()));
    cancel->setMinimumHeight(40);
    connect(cancel, &QPushButton::clicked, m_model, &VideoSlimmingModel::cancelRun);
    running->addWidget(cancel);
    column->addWidget(m_running);

    m_action = new PrimaryToolActionButton(QStringLiteral("mac-videoslim.cta.idle"), QStringLiteral("film.stack"),
                                           AppTheme::teal(), area);
    m_action->setObjectName(QStringLiteral("video-slimming-run"));
    m_action->setAction([this] { m_model->startRun(); });
    column->addWidget(m_action);
    return area;
}

QWidget* VideoSlimmingView::buildSummaryCard(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("video-slimming-summary"));
    auto* row = new QHBoxLayout;
    row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.seal.fill"), 18, AppTheme::teal(), card));
    m_summaryText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card);
    m_summaryText->setObjectName(QStringLiteral("video-slimming-summary-text"));
    m_summaryText->setWordWrap(true);
    row->addWidget(m_summaryText, 1);
    const QString revealText = slimmingKey("mac-batch.reveal.finder");
    m_reveal = new QPushButton(QString(revealText).replace(u'&', QStringLiteral("&&")), card);
    m_reveal->setObjectName(QStringLiteral("video-slimming-reveal"));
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

void VideoSlimmingView::importFiles()
{
    if (m_model->state().isRunning)
        return;
    QFileDialog dialog(this, slimmingKey("mac-videoslim.drop.idle"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(slimmingKey("mac-videoslim.import.filter") + QStringLiteral(" (*.mp4 *.mov *.m4v *.ts *.m2ts *.mts *.MP4 *.MOV *.M4V *.TS *.M2TS *.MTS)"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_model->enqueue(dialog.selectedFiles());
}

void VideoSlimmingView::render()
{
    const VideoSlimmingModel::State& s = m_model->state();
    m_qualityGroup->button(int(VideoSlimmingQualities::allCases().indexOf(s.quality)))->setChecked(true);
    for (QAbstractButton* button : m_qualityGroup->buttons())
        button->setEnabled(!s.isRunning);
    {
        const QSignalBlocker blockMute(m_mute);
        m_mute->setChecked(s.isMuted);
    }
    m_mute->setEnabled(!s.isRunning);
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

    m_queueCard->setDropZone(slimmingKey(s.isDropTargeted ? "mac-batch.drop.release" : "mac-videoslim.drop.idle"),
                             s.isDropTargeted, !s.isRunning);
    QList<BatchQueueCard::Row> rows;
    for (const auto& video : s.queue)
        rows << BatchQueueCard::Row{video.id, video.path, video.size, video.progress, video.status, video.savedText};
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
