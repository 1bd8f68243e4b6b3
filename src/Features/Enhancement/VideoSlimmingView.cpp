#include "Features/Enhancement/VideoSlimmingView.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

QString slimmingKey(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

QStringList slimmingDroppedFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// The drop zone at the top of the queue card: a dashed outline around a symbol and a line of
// text; a press opens the file dialog.
class SlimmingDropZone : public QAbstractButton {
public:
    explicit SlimmingDropZone(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 26, 12, 26);
        column->setSpacing(8);
        m_symbol = WidgetStyle::symbolLabel(QStringLiteral("arrow.down.doc.on.clipboard"), 26, AppTheme::teal(), this);
        column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        m_text = WidgetStyle::textLabel({}, AppFont::font(16, QFont::Medium), AppTheme::ink(), this);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        column->addWidget(m_text);
    }

    void setState(const QString& text, bool targeted)
    {
        m_text->setText(text);
        setAccessibleName(text);
        if (m_targeted != targeted) {
            m_targeted = targeted;
            update();
        }
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor stroke = m_targeted ? AppTheme::teal() : AppTheme::mutedInk();
        if (!m_targeted)
            stroke.setAlphaF(0.35);
        QPen pen(stroke, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({6 / 1.5, 4 / 1.5});
        pen.setMiterLimit(10);
        painter.setPen(pen);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.drawPath(outline);
    }

private:
    QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    bool m_targeted = false;
};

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
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(QStringLiteral("video-slimming-queue"));
    card->setAcceptDrops(true);
    card->installEventFilter(this);
    m_queueCard = card;
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);

    auto* dropZone = new SlimmingDropZone(card);
    dropZone->setObjectName(QStringLiteral("video-slimming-drop"));
    connect(dropZone, &QAbstractButton::clicked, this, &VideoSlimmingView::importFiles);
    m_dropZone = dropZone;
    column->addWidget(dropZone);

    m_emptyQueue = WidgetStyle::textLabel(slimmingKey("mac-batch.queue.empty"), AppFont::font(AppFont::kFootnote),
                                          AppTheme::mutedInk(), card);
    m_emptyQueue->setObjectName(QStringLiteral("video-slimming-queue-empty"));
    column->addWidget(m_emptyQueue);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    return card;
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

bool VideoSlimmingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_queueCard) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (!slimmingDroppedFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                m_model->setDropTargeted(true);
            }
            return true;
        }
        case QEvent::DragLeave:
            m_model->setDropTargeted(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            m_model->setDropTargeted(false);
            // Drops stay possible during a batch; the new rows wait for the next one.
            m_model->enqueue(slimmingDroppedFiles(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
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

    static_cast<SlimmingDropZone*>(m_dropZone)
        ->setState(slimmingKey(s.isDropTargeted ? "mac-batch.drop.release" : "mac-videoslim.drop.idle"), s.isDropTargeted);
    m_dropZone->setEnabled(!s.isRunning);
    m_emptyQueue->setVisible(s.queue.isEmpty());
    renderRows();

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

void VideoSlimmingView::renderRows()
{
    const VideoSlimmingModel::State& s = m_model->state();
    QList<QUuid> ids;
    for (const auto& row : s.queue)
        ids << row.id;
    if (ids != m_shownRows) {
        m_shownRows = ids;
        m_rowWidgets.clear();
        WidgetStyle::clearLayout(m_rowsLayout);
        QWidget* card = m_queueCard;
        for (int i = 0; i < s.queue.size(); ++i) {
            const auto& video = s.queue[i];
            auto* rowWidget = new QWidget(card);
            rowWidget->setObjectName(QStringLiteral("video-slimming-row-%1").arg(i));
            auto* row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 2, 0, 2);
            row->setSpacing(12);
            auto* name = new QWidget(rowWidget);
            name->setFixedWidth(240);
            auto* nameColumn = new QVBoxLayout(name);
            nameColumn->setContentsMargins(0, 0, 0, 0);
            nameColumn->setSpacing(3);
            auto* fileName = WidgetStyle::textLabel(QFileInfo(video.path).fileName(), AppFont::font(16, QFont::Medium),
                                                    AppTheme::ink(), name);
            fileName->setTextFormat(Qt::PlainText);
            fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            fileName->setToolTip(video.path);
            nameColumn->addWidget(fileName);
            nameColumn->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileString(video.size),
                                                         AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), name));
            row->addWidget(name);
            RowWidgets widgets;
            widgets.bar = new QProgressBar(rowWidget);
            widgets.bar->setObjectName(QStringLiteral("video-slimming-row-progress-%1").arg(i));
            widgets.bar->setRange(0, 1000);
            widgets.bar->setTextVisible(false);
            widgets.bar->setAccessibleName(QFileInfo(video.path).fileName());
            row->addWidget(widgets.bar, 1);
            auto* statusColumn = new QVBoxLayout;
            statusColumn->setSpacing(3);
            widgets.status = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), rowWidget);
            widgets.status->setObjectName(QStringLiteral("video-slimming-row-status-%1").arg(i));
            widgets.status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widgets.status->setFixedWidth(150);
            widgets.status->setWordWrap(true);
            statusColumn->addWidget(widgets.status);
            widgets.saved = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::DemiBold), AppTheme::teal(),
                                                   rowWidget);
            widgets.saved->setObjectName(QStringLiteral("video-slimming-row-saved-%1").arg(i));
            widgets.saved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widgets.saved->setFixedWidth(150);
            statusColumn->addWidget(widgets.saved);
            row->addLayout(statusColumn);
            m_rowsLayout->addWidget(rowWidget);
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.25)));
            m_rowsLayout->addWidget(divider);
            m_rowWidgets.insert(video.id, widgets);
        }
    }
    for (const auto& video : s.queue) {
        const RowWidgets widgets = m_rowWidgets.value(video.id);
        if (!widgets.bar)
            continue;
        widgets.bar->setValue(int(std::clamp(video.progress, 0.0, 1.0) * 1000));
        widgets.status->setText(video.status);
        WidgetStyle::setTextColor(widgets.status, video.savedText ? AppTheme::teal() : AppTheme::mutedInk());
        widgets.saved->setVisible(video.savedText.has_value());
        widgets.saved->setText(video.savedText.value_or(QString()));
    }
}
