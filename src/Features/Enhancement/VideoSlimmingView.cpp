/*
 * Builds the widgets of a video slimming screen and ties them to its model. Control flows one way
 * round: clicks, drops and chosen files call model methods, and render() copies the model's state
 * back into the widgets. The builders fill the member pointers that render() uses without null
 * checks, so build() has to come before it. Texts and file filters are worked out by small helpers
 * at the top.
 */
#include "Features/Enhancement/VideoSlimmingView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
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
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace {

QString slimmingKey(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

// The drop zone names what the picker and the queue accept, from the one list they use.
QString slimmingFormatsText()
{
    QStringList names;
    for (const QString& extension : VideoBatchSlimmer::allowedExtensions())
        names << extension.toUpper();
    // The locale supplies the separators and the joining word before the last name, so the list
    // reads naturally in the selected language.
    return AppLocalization::selectedLocale().createSeparatedList(names);
}

QString slimmingDropText()
{
    return AppLocalization::format(QStringLiteral("mac-videoslim.drop.idle.format"), {slimmingFormatsText()});
}

QString slimmingNameFilter()
{
    QStringList patterns;
    // Each extension is listed in lower and upper case, because a file dialog may match patterns
    // case-sensitively. An entry "mp4" gives "*.mp4 *.MP4".
    for (const QString& extension : VideoBatchSlimmer::allowedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    // Qt takes the patterns from the parentheses and splits them at spaces, so both are part of
    // the syntax and not decoration.
    return slimmingKey("mac-videoslim.import.filter") + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

VideoSlimmingView::VideoSlimmingView(VideoSlimmingModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          return new VideoSlimmingModel(VideoSlimmingModel::Environment::live(), screen);
      })
{
    // Called from the constructor body, where the member pointers already hold their null defaults
    // and virtual calls reach this class's build() and render().
    present(QStringLiteral("video-slimming-view"), QStringLiteral("tool.video-slimming.title"));
}

void VideoSlimmingView::build()
{
    // The frame has to exist first: both cards are created on its page and placed in its column,
    // and buildControlCard() also adds the lanes control through it.
    m_frame = new BatchToolPage(this, {.prefix = QStringLiteral("video-slimming"),
                                       .toolId = VideoSlimmingModel::toolID,
                                       .titleKey = QStringLiteral("tool.video-slimming.title"),
                                       .subtitleKey = QStringLiteral("mac-videoslim.hero.subtitle"),
                                       .runningText = slimmingKey("mac-videoslim.running"),
                                       .actionKey = QStringLiteral("mac-videoslim.cta.idle"),
                                       .actionSymbol = QStringLiteral("film.stack")});
    m_frame->column()->addWidget(buildControlCard(m_frame->page()));
    m_frame->column()->addWidget(buildQueueCard(m_frame->page()));
    m_frame->finish();
    connect(m_frame, &BatchToolPage::startRequested, m_model, &VideoSlimmingModel::startRun);
    connect(m_frame, &BatchToolPage::cancelRequested, m_model, &VideoSlimmingModel::cancelRun);
}

QWidget* VideoSlimmingView::buildControlCard(QWidget* parent)
{
    auto* card = EnhancementScreen::card(QStringLiteral("video-slimming-controls"), parent);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);

    const QString qualityTitle = slimmingKey("mac-videoslim.picker.quality");
    // The program's segmented control, each segment named after its quality.
    QStringList titles;
    // The titles follow the order of allCases(). The loop below and render() index the same list,
    // so a segment's position stands for its quality in all three places.
    for (const VideoSlimmingQuality quality : VideoSlimmingQualities::allCases())
        titles << VideoSlimmingModel::qualityLabel(quality);
    auto* segments = new SegmentedControl(QStringLiteral("video-slimming-quality"), qualityTitle, titles, card);
    for (int i = 0; i < VideoSlimmingQualities::allCases().size(); ++i) {
        const VideoSlimmingQuality quality = VideoSlimmingQualities::allCases()[i];
        // The name ends in the raw value, as in "video-slimming-quality-compact", so renaming a
        // raw value also renames the widget for whoever looks it up.
        segments->segment(i)->setObjectName(QStringLiteral("video-slimming-quality-")
                                            + VideoSlimmingQualities::rawValue(quality));
        // Uses clicked and not toggled: setChecked() in render() emits toggled but not clicked, so
        // a redraw does not call back into the model. The quality is captured by value because the
        // loop variable is gone when the click comes.
        connect(segments->segment(i), &QPushButton::clicked, this, [this, quality] { m_model->setQuality(quality); });
    }
    // The group is reached through the first segment. render() looks buttons up in it by id, so
    // the ids must equal the positions in allCases().
    m_qualityGroup = segments->segment(0)->group();
    column->addWidget(segments);

    auto* options = new QHBoxLayout;
    // Qt reads a single ampersand in a button text as the mark of a shortcut key and hides it.
    // Doubling it shows it: "A & B" has to be passed as "A && B".
    m_mute = new QCheckBox(QString(slimmingKey("mac-videoslim.mute")).replace(u'&', QStringLiteral("&&")), card);
    m_mute->setObjectName(QStringLiteral("video-slimming-mute"));
    // Takes the text without the doubled ampersands, since this name is read out and not parsed
    // for shortcuts.
    m_mute->setAccessibleName(slimmingKey("mac-videoslim.mute"));
    m_mute->setFont(AppFont::font(AppFont::kSubheadline));
    // This signal also fires when code changes the box, which is why render() blocks signals while
    // it sets the state.
    connect(m_mute, &QCheckBox::toggled, m_model, &VideoSlimmingModel::setMuted);
    options->addWidget(m_mute);
    options->addStretch(1);
    m_frame->addLanesControl(options, card, [this](int count) { m_model->setLaneCount(count); });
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

void VideoSlimmingView::importFiles()
{
    // Choosing files is closed while a batch runs, unlike the drop connection above, which goes to
    // enqueue() without this test.
    if (m_model->state().isRunning)
        return;
    QFileDialog dialog(this, AppLocalization::string(QStringLiteral("photo-picker.title.videos")));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(slimmingNameFilter());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_model->enqueue(dialog.selectedFiles());
}

void VideoSlimmingView::render()
{
    const VideoSlimmingModel::State& s = m_model->state();
    // The button id is the quality's position in allCases(), for instance 0 for the first entry. A
    // quality missing from that list would give -1 and no button, so every value the state can
    // hold has to be listed there.
    m_qualityGroup->button(int(VideoSlimmingQualities::allCases().indexOf(s.quality)))->setChecked(true);
    for (QAbstractButton* button : m_qualityGroup->buttons())
        button->setEnabled(!s.isRunning);
    {
        // Without the blocker, setChecked() would emit toggled and call setMuted() in the middle
        // of a redraw. The inner scope ends the blocking right after the one call that needs it.
        const QSignalBlocker blockMute(m_mute);
        m_mute->setChecked(s.isMuted);
    }
    m_mute->setEnabled(!s.isRunning);
    m_frame->renderLanes(s.laneCount, !s.isRunning);

    // While files hover over the zone the text invites the user to let go; otherwise it lists the
    // accepted formats.
    m_queueCard->setDropZone(s.isDropTargeted ? slimmingKey("mac-batch.drop.release") : slimmingDropText(),
                             s.isDropTargeted, !s.isRunning);
    // The rows are rebuilt from the whole queue on each redraw, so added, changed and removed
    // videos need no separate handling here.
    QList<BatchQueueCard::Row> rows;
    for (const auto& video : s.queue)
        rows << BatchQueueCard::Row{video.id, video.path, video.size, video.progress, video.status, video.savedText};
    m_queueCard->setRows(rows);

    m_frame->render(BatchToolPage::State::of(s, m_model->actionTitle()));
}
