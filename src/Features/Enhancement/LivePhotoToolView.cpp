/*
 * Builds the widgets of the Live Photo screen in build() and fills them from the model's state in
 * render(). Input goes the other way: clicks, drops, the output segments, the frame slider and the
 * action button call the model and leave their own widgets' texts and visibility to the next
 * render(). render() uses the pointers that build() stores, so build() has to run first. Sections
 * are hidden and shown rather than made anew; only the item lines are created and removed while
 * the screen is in use.
 */
#include "Features/Enhancement/LivePhotoToolView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/LivePhotoLibraryPicker.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

#include <cmath>
#include <memory>

namespace {

// Keys are read as UTF-8 because several callers pass Chinese text itself as the key, next to
// symbolic ones such as "live-photo.format-support-hint".
QString liveText(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

// A label with a symbol before its text, as the hints of the screen show.
QWidget* hintRow(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 8);
    // Aligned to the top so that the symbol stays beside the first line when the label next to it
    // wraps.
    layout->addWidget(WidgetStyle::symbolLabel(QStringLiteral("info.circle"), 14, AppTheme::mutedInk(), row), 0,
                      Qt::AlignTop);
    auto* label = WidgetStyle::textLabel(text, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// The factory receives the screen as `screen` and makes it the QObject parent of the new model, so
// a model made here is destroyed together with the screen.
LivePhotoToolView::LivePhotoToolView(LivePhotoToolModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          // Live Photos come from the photo library, not the file dialog.
          return new LivePhotoToolModel(std::make_shared<LivePhotoLibraryPicker>(screen),
                                        LivePhotoToolModel::Environment::live(), screen);
      })
{
    present(QStringLiteral("live-photo-view"), QStringLiteral("实况照片工具"));
}

// Creates the widgets once, mostly without their changing texts: counts, sizes, the action's title
// and the slider's range stay unset until render() supplies them. Widgets that render() touches
// are kept in members, the rest in locals.
void LivePhotoToolView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("live-photo-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 100});
    const QColor accent = AppTheme::accent(ToolCategory::Enhancement);

    column->addWidget(new ToolScreenHero(
        QStringLiteral("实况照片工具"), QStringLiteral("将 Live Photo 的动态片段批量导出为视频、GIF 或单帧照片。"),
        QStringLiteral("livephoto"), ToolCategory::Enhancement, std::nullopt, LivePhotoToolModel::toolID, content));

    m_picker = EnhancementScreen::pickerCard(QStringLiteral("live-photo-picker"), QStringLiteral("选择实况照片"),
                                             QStringLiteral("最多 20 张，按选择顺序逐张处理"), content);
    connect(m_picker, &QAbstractButton::clicked, m_model, &LivePhotoToolModel::pick);
    m_picker->acceptFileDrops([this](const QStringList& paths) { m_model->drop(paths); });
    column->addWidget(m_picker);

    // Visible from the start; render() hides it once the state's authorization grants access to
    // the library.
    m_accessHint = hintRow(liveText("若系统提示授权，可允许相册访问以获得更快的读取速度。"), content);
    m_accessHint->setObjectName(QStringLiteral("live-photo-access-hint"));
    column->addWidget(m_accessHint);

    // Spinner and caption share one parent, so render() can show or hide both with a single call.
    m_preparing = WidgetStyle::namedWidget(QStringLiteral("live-photo-preparing"), content);
    auto* preparing = new QHBoxLayout(m_preparing);
    preparing->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_preparing);
    // An empty range of 0 to 0 turns a QProgressBar into a busy indicator; the model's state has
    // only a flag for this phase and no count that could be shown as progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(120);
    // The bar shows no text, so assistive technology gets the caption's sentence as its name.
    spinner->setAccessibleName(liveText("正在读取实况照片资源…"));
    preparing->addWidget(spinner);
    preparing->addWidget(WidgetStyle::textLabel(liveText("正在读取实况照片资源…"), AppFont::font(AppFont::kFootnote),
                                                AppTheme::mutedInk(), m_preparing),
                         1);
    column->addWidget(m_preparing);

    m_sourceCard = WidgetStyle::namedWidget(QStringLiteral("live-photo-source"), content);
    ToolSurface::apply(m_sourceCard, accent);
    auto* source = WidgetStyle::columnLayout(m_sourceCard, 6, {16, 16, 16, 16});
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("livephoto"), 18, accent, m_sourceCard));
    m_loadedCount =
        EnhancementScreen::renderedLabel(QStringLiteral("live-photo-loaded-count"),
                                         AppFont::font(AppFont::kHeadline, QFont::DemiBold), accent, m_sourceCard);
    head->addWidget(m_loadedCount, 1);
    source->addLayout(head);
    m_sourceSize =
        EnhancementScreen::renderedLabel(QStringLiteral("live-photo-source-size"), AppFont::font(AppFont::kFootnote),
                                         AppTheme::mutedInk(), m_sourceCard);
    source->addWidget(m_sourceSize);
    m_summary =
        EnhancementScreen::renderedLabel(QStringLiteral("live-photo-summary"), AppFont::font(AppFont::kFootnote),
                                         AppTheme::mutedInk(), m_sourceCard, EnhancementScreen::Lines::Wrapped);
    source->addWidget(m_summary);
    // Starts empty. render() keeps one label in it per line of itemLines(), and puts nothing but
    // labels in it.
    m_itemLines = new QVBoxLayout;
    m_itemLines->setSpacing(2);
    source->addLayout(m_itemLines);
    // The import feedback: which picks could not be read.
    m_message = EnhancementScreen::renderedLabel(QStringLiteral("live-photo-message"), AppFont::font(AppFont::kCaption),
                                                 AppTheme::mutedInk(), m_sourceCard, EnhancementScreen::Lines::Wrapped);
    source->addWidget(m_message);
    column->addWidget(m_sourceCard);

    // Output choice, frame row and action button sit in one widget because they appear together,
    // once at least one Live Photo is loaded.
    m_controls = new QWidget(content);
    auto* controls = WidgetStyle::columnLayout(m_controls, 12);
    QStringList titles;
    // Segments follow the order of allCases(). The handler below turns an index back into an
    // output by that order, and render() finds the selected index by it, so the three places have
    // to keep using the same list.
    for (LivePhotoOutput output : LivePhotoOutputs::allCases())
        titles << LivePhotoOutputs::title(output);
    m_output = new SegmentedControl(QStringLiteral("live-photo-output"), liveText("导出方式"), titles, m_controls);
    m_output->setObjectName(QStringLiteral("live-photo-output"));
    connect(m_output, &SegmentedControl::activated, this,
            [this](int index) { m_model->setOutput(LivePhotoOutputs::allCases().value(index)); });
    controls->addWidget(m_output);

    m_frameRow = new QWidget(m_controls);
    auto* frame = WidgetStyle::columnLayout(m_frameRow, 4);
    // The slider counts whole tenths of a second because QSlider holds integers. Its upper end
    // depends on the loaded movie, so it is set in render() and not here.
    m_frameSlider = new QSlider(Qt::Horizontal, m_frameRow);
    m_frameSlider->setObjectName(QStringLiteral("live-photo-frame-time"));
    m_frameSlider->setAccessibleName(LivePhotoOutputs::title(LivePhotoOutput::frame));
    m_frameSlider->setStyleSheet(
        QStringLiteral("QSlider::sub-page:horizontal { background: %1; }").arg(WidgetStyle::rgba(accent)));
    // Tenths of a second.
    connect(m_frameSlider, &QSlider::valueChanged, this, [this](int tenths) { m_model->setFrameTime(tenths / 10.0); });
    frame->addWidget(m_frameSlider);
    m_frameTime = EnhancementScreen::renderedLabel(QStringLiteral("live-photo-frame-time-text"),
                                                   AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_frameRow);
    frame->addWidget(m_frameTime);
    controls->addWidget(m_frameRow);

    // Created with an empty title; the wording depends on the model's state and comes from
    // actionTitle() in render().
    m_action = PrimaryToolActionButton::named(
        QStringLiteral("live-photo-action"), QString(), QStringLiteral("square.and.arrow.down"), AppTheme::teal(),
        [this] { m_model->exportAll(); }, m_controls);
    controls->addWidget(m_action);
    column->addWidget(m_controls);

    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content);

    // Held in a local only: this card does not depend on the state, so render() has no need to
    // reach it.
    auto* hintCard = WidgetStyle::namedWidget(QStringLiteral("live-photo-format-hint"), content);
    ToolSurface::apply(hintCard, accent);
    auto* hint = new QVBoxLayout(hintCard);
    hint->setContentsMargins(16, 16, 16, 16);
    hint->addWidget(hintRow(liveText("live-photo.format-support-hint"), hintCard));
    column->addWidget(hintCard);
    // Takes up spare height below the last card, so the cards stay together at the top of a tall
    // window.
    column->addStretch(1);
}

// Copies the whole state into the widgets without asking what changed, so it can run any number of
// times for the same state. It must not write to the model, since a model change leads back here.
void LivePhotoToolView::render()
{
    const LivePhotoToolModel::State& s = m_model->state();
    const bool loaded = !s.components.isEmpty();
    m_picker->setTexts(m_model->pickerTitle(), liveText("最多 20 张，按选择顺序逐张处理"));
    m_picker->setAccessibleName(m_model->pickerTitle());
    m_accessHint->setVisible(!PhotoAuthorizationStatuses::grantsAccess(s.authorization));
    m_preparing->setVisible(s.isPreparing);

    m_sourceCard->setVisible(loaded);
    m_controls->setVisible(loaded);
    // Texts of the source card are refreshed only while it is visible; a hidden card keeps its old
    // ones until the next load fills it.
    if (loaded) {
        m_loadedCount->setText(m_model->loadedCountText());
        m_sourceSize->setText(m_model->sourceSizeText());
        m_summary->setText(m_model->summaryText());
        const QStringList lines = m_model->itemLines();
        while (m_itemLines->count() > lines.size())
            delete m_itemLines->takeAt(m_itemLines->count() - 1)->widget();
        // Existing labels are reused and only missing ones are made: going from 3 lines to 5
        // rewrites labels 0 to 2 and creates 3 and 4. Object names count from 1, so index 3
        // becomes "live-photo-item-4".
        for (int i = 0; i < lines.size(); ++i) {
            if (i >= m_itemLines->count()) {
                auto* line = EnhancementScreen::renderedLabel(QStringLiteral("live-photo-item-%1").arg(i + 1),
                                                              AppFont::font(AppFont::kCaption), AppTheme::mutedInk(),
                                                              m_sourceCard);
                m_itemLines->addWidget(line);
                // A child added to a parent that is already on screen starts hidden, so the new
                // line is shown explicitly.
                line->show();
            }
            // The cast holds because the layout receives only labels from renderedLabel(); adding
            // a spacer or another kind of widget to it would break this.
            static_cast<QLabel*>(m_itemLines->itemAt(i)->widget())->setText(lines[i]);
        }
    }
    m_message->setVisible(loaded && s.message.has_value());
    m_message->setText(s.message.value_or(QString()));

    m_output->setCurrentIndex(int(LivePhotoOutputs::allCases().indexOf(s.output)));
    m_frameRow->setVisible(s.output == LivePhotoOutput::frame);
    {
        // setRange() and setValue() can both emit valueChanged, whose handler calls
        // setFrameTime(). Unblocked, drawing the state would write a clamped or rounded time back
        // into the model and start another redraw.
        const QSignalBlocker block(m_frameSlider);
        // The range goes before the value because setValue() clamps to the current range. With a
        // limit of 2.5 s and a frame time of 1.2 s the slider gets 0 to 25 and then 12; if the old
        // range still ended at 10, setting the value first would leave it at 10.
        m_frameSlider->setRange(0, int(std::round(m_model->frameTimeLimit() * 10)));
        m_frameSlider->setValue(int(std::round(s.frameTime * 10)));
    }
    m_frameTime->setText(m_model->frameTimeText());
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isExporting);

    // The callback runs the export again. It holds the model through a QPointer, which turns null
    // when the model is destroyed, so a call after that does nothing.
    m_resultSlot->present(
        s.resultPaths, m_model->resultTitle(), std::nullopt,
        [model = QPointer<LivePhotoToolModel>(m_model)] {
            if (model)
                model->exportAll();
        },
        QStringLiteral("live-photo-result"));
    followError();
}
