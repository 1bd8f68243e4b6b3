/*
 * Draws the long-image screen from LongImageModel's state and passes presses and slider moves back
 * to that model. build() creates the fixed widgets and leaves the photo list and the seam area
 * empty; render() writes the state into the widgets and calls rebuildList() or rebuildSeams() when
 * the photos or the seam choices differ from what was last drawn. The view remembers those last
 * drawn values in m_shownList and m_shownChoices. build() has to come before render(), which uses
 * the widget pointers it sets.
 */
#include "Features/Enhancement/Composition/LongImageView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/DetailNavigation.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

LongImageView::LongImageView(LongImageModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("long-image-view"), QStringLiteral("长图拼接"));
}

// Parts are added to the column in the order they appear on screen. Texts that depend on the state
// are empty or provisional here and get their content in render().
void LongImageView::build()
{
    const auto [content, column] =
        ToolScreenColumn::make(this, QStringLiteral("long-image-scroll"),
                               {QStringLiteral("智能长图拼接"),
                                QStringLiteral("自动识别相邻截图重叠区域或手动微调接缝，支持横竖拼接与去黑边。"),
                                QStringLiteral("rectangle.portrait.on.rectangle.portrait"), ToolCategory::Enhancement,
                                LongImageModel::toolID});

    m_picker =
        new PhotoPickerCard(QStringLiteral("image-compress.select"), QString(), PhotoToolWidgets::accent(), content);
    connect(m_picker, &QAbstractButton::clicked, m_model, &LongImageModel::pickPhotos);
    column->addWidget(m_picker);
    m_pickerNotice = PhotoToolWidgets::pickerNotice(QStringLiteral("long-image-picker-notice"), content);
    column->addWidget(m_pickerNotice);
    m_feedback = new MediaImportFeedbackBanner({}, content);
    column->addWidget(m_feedback);

    // Everything that needs at least one photo hangs under this widget, so render() shows or hides
    // the direction, list, presets, seams and run button with one call.
    m_options = new QWidget(content);
    auto* options = WidgetStyle::columnLayout(m_options, 20);

    QVBoxLayout* directionLayout = nullptr;
    options->addWidget(
        PhotoToolWidgets::card(QStringLiteral("long-image-direction"), m_options, 14, 8, &directionLayout));
    QStringList modes;
    // The segments follow allCases(), so a segment's index is also the mode's index there. The
    // handler below and indexOf() in render() both depend on that shared order.
    for (StitchMode m : StitchModes::allCases())
        modes << AppLocalization::string(StitchModes::titleKey(m));
    m_direction = new SegmentedControl(QStringLiteral("long-image-mode"),
                                       AppLocalization::string(QStringLiteral("拼接方式")), modes, m_options);
    connect(m_direction, &SegmentedControl::activated, this,
            [this](int i) { m_model->setStitchMode(StitchModes::allCases().value(i)); });
    directionLayout->addWidget(m_direction);

    QVBoxLayout* listLayout = nullptr;
    options->addWidget(PhotoToolWidgets::card(QStringLiteral("long-image-list"), m_options, 16, 10, &listLayout));
    auto* header = new QHBoxLayout;
    m_listHeader =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), m_options);
    m_listHeader->setObjectName(QStringLiteral("long-image-list-header"));
    header->addWidget(m_listHeader);
    header->addStretch(1);
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("点击左右箭头可调顺序")),
                                             AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_options));
    listLayout->addLayout(header);
    m_listRows = new QVBoxLayout;
    m_listRows->setSpacing(4);
    listLayout->addLayout(m_listRows);

    QVBoxLayout* shortcutLayout = nullptr;
    options->addWidget(
        PhotoToolWidgets::card(QStringLiteral("long-image-shortcuts"), m_options, 12, 8, &shortcutLayout));
    shortcutLayout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("快速接缝预设")),
                                                     AppFont::font(AppFont::kCaption, QFont::DemiBold),
                                                     AppTheme::mutedInk(), m_options));
    auto* shortcuts = new QHBoxLayout;
    shortcuts->setSpacing(8);
    QPushButton* allAutomatic = PhotoToolWidgets::captionButton(
        QStringLiteral("全设智能识别"), QStringLiteral("long-image-all-automatic"), QFont::Medium, m_options);
    connect(allAutomatic, &QPushButton::clicked, this, [this] { m_model->setAllSeams(SeamChoice::Automatic); });
    QPushButton* allPreserve = PhotoToolWidgets::captionButton(
        QStringLiteral("全部保留完整"), QStringLiteral("long-image-all-preserve"), QFont::Medium, m_options);
    connect(allPreserve, &QPushButton::clicked, this, [this] { m_model->setAllSeams(SeamChoice::Preserve); });
    QPushButton* strip = PhotoToolWidgets::captionButton(
        QStringLiteral("去状态栏(裁120px)"), QStringLiteral("long-image-strip-status-bar"), QFont::Medium, m_options);
    connect(strip, &QPushButton::clicked, m_model, &LongImageModel::stripStatusBars);
    shortcuts->addWidget(allAutomatic);
    shortcuts->addWidget(allPreserve);
    shortcuts->addWidget(strip);
    shortcuts->addStretch(1);
    shortcutLayout->addLayout(shortcuts);

    // Holds the place of the seam cards between the presets and the run button; rebuildSeams()
    // fills it with one card per seam choice.
    m_seamCards = new QVBoxLayout;
    m_seamCards->setSpacing(12);
    options->addLayout(m_seamCards);

    addActionButton(
        options, QStringLiteral("long-image.action"), QStringLiteral("rectangle.portrait.on.rectangle.portrait"),
        QStringLiteral("long-image-action"), [this] { m_model->stitch(); }, m_options);
    column->addWidget(m_options);

    m_results = WidgetStyle::namedWidget(QStringLiteral("long-image-results"), content);
    m_resultsLayout = WidgetStyle::columnLayout(m_results, 16);
    addResultSlot(m_resultsLayout, ProcessingResultSlot::WhenEmpty::Stays, m_results);
    // m_results has to exist by now, because buildFollowUps() takes it as the parent of its card.
    m_resultsLayout->addWidget(buildFollowUps());
    column->addWidget(m_results);
    column->addStretch(1);
}

// Builds the card with one button per entry of LongImageModel::followUps(). The buttons hold no
// result path, so they need no rebuild when a new long image is made.
QWidget* LongImageView::buildFollowUps()
{
    QVBoxLayout* layout = nullptr;
    QWidget* card = PhotoToolWidgets::card(QStringLiteral("long-image-follow-ups"), m_results, 16, 10, &layout);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("继续处理长图")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             card));
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("无需重新选择刚生成的长图。")),
                                             AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const LongImageModel::FollowUp& tool : LongImageModel::followUps()) {
        QPushButton* button = PhotoToolWidgets::captionButton(
            tool.titleKey, QStringLiteral("long-image-follow-up-") + tool.toolID, QFont::Medium, card);
        button->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
        button->setIcon(WidgetStyle::symbolWithGap(tool.systemImage, 14, 4, AppTheme::teal(), devicePixelRatioF()));
        // The id is copied into the handler, because the loop's reference is gone by the time of a
        // click. The result path is read at the click, so the current result is handed on, and
        // without one the press does nothing.
        connect(button, &QPushButton::clicked, this, [this, id = tool.toolID] {
            if (const std::optional<QString>& result = m_model->state().resultPath)
                DetailNavigation::push(this, ToolDestinationRouter::destinationWithFile(id, *result));
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return card;
}

// Replaces all rows with fresh ones. The buttons capture their row's index, which stays right only
// while the rows match the model's list; render() keeps them matched by comparing the paths.
void LongImageView::rebuildList()
{
    const LongImageModel::State& s = m_model->state();
    WidgetStyle::clearLayout(m_listRows);
    const int n = int(s.imagePaths.size());
    for (int i = 0; i < n; ++i) {
        auto* row = WidgetStyle::namedWidget(QStringLiteral("long-image-row-%1").arg(i), m_options);
        auto* line = WidgetStyle::rowLayout(row, 10, QMargins(0, 2, 0, 2));
        auto* thumbnail = new TappableImagePreview(s.imagePaths[i], TappableImagePreview::ContentMode::Fill, row);
        thumbnail->setFixedSize(42, 56);
        thumbnail->setCornerRadius(8);
        line->addWidget(thumbnail);
        line->addWidget(WidgetStyle::textLabel(QString::number(i + 1), AppFont::font(AppFont::kCaption, QFont::Bold),
                                               PhotoToolWidgets::accent(), row));
        line->addWidget(WidgetStyle::textLabel(
            AppLocalization::format(QStringLiteral("long-image.image-number.format"), {qlonglong(i + 1)}),
            AppFont::font(AppFont::kSubheadline), AppTheme::ink(), row));
        line->addStretch(1);
        // The first row gets no up button and the last no down button: with three photos, row 0
        // has only down, row 1 has both and row 2 has only up. A single photo has neither.
        if (i > 0) {
            QPushButton* up =
                WidgetStyle::iconButton(QStringLiteral("arrow.up.circle.fill"), AppTheme::teal(),
                                        QStringLiteral("上移"), QStringLiteral("long-image-move-up-%1").arg(i), row);
            connect(up, &QPushButton::clicked, this, [this, i] { m_model->moveUp(i); });
            line->addWidget(up);
        }
        if (i + 1 < n) {
            QPushButton* down =
                WidgetStyle::iconButton(QStringLiteral("arrow.down.circle.fill"), AppTheme::teal(),
                                        QStringLiteral("下移"), QStringLiteral("long-image-move-down-%1").arg(i), row);
            connect(down, &QPushButton::clicked, this, [this, i] { m_model->moveDown(i); });
            line->addWidget(down);
        }
        QPushButton* remove =
            WidgetStyle::iconButton(QStringLiteral("trash"), AppTheme::systemRed(), QStringLiteral("移除"),
                                    QStringLiteral("long-image-remove-%1").arg(i), row);
        connect(remove, &QPushButton::clicked, this, [this, i] { m_model->remove(i); });
        line->addWidget(remove);
        m_listRows->addWidget(row);
    }
}

// Makes one card per entry of seamChoices and refills the two lists of offset widgets in the same
// order, so entry i of each belongs to seam i. The sliders start at 0 and the value labels empty;
// render() sets both right after the rebuild.
void LongImageView::rebuildSeams()
{
    const LongImageModel::State& s = m_model->state();
    WidgetStyle::clearLayout(m_seamCards);
    // These lists point to widgets of the cards just cleared, so they are emptied before new ones
    // are added; render() would otherwise reach the old widgets.
    m_offsetLabels.clear();
    m_offsetSliders.clear();
    QStringList choices;
    for (SeamChoice c : SeamChoices::allCases())
        choices << AppLocalization::string(SeamChoices::titleKey(c));
    for (int i = 0; i < s.seamChoices.size(); ++i) {
        QVBoxLayout* layout = nullptr;
        QWidget* card = PhotoToolWidgets::card(QStringLiteral("long-image-seam-%1").arg(i), m_options, 12, 7, &layout);
        auto* head = new QHBoxLayout;
        // Seam i joins photo i and photo i + 1, counted from 1 on screen: i = 0 gives the numbers
        // 1, 1 and 2, for seam 1 between photos 1 and 2.
        head->addWidget(
            WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("long-image.seam.format"),
                                                           {qlonglong(i + 1), qlonglong(i + 1), qlonglong(i + 2)}),
                                   AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), card));
        head->addStretch(1);
        QLabel* value = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card);
        value->setObjectName(QStringLiteral("long-image-seam-value-%1").arg(i));
        head->addWidget(value);
        layout->addLayout(head);
        auto* picker = new SegmentedControl(
            QStringLiteral("long-image-seam-choice-%1").arg(i),
            AppLocalization::format(QStringLiteral("long-image.seam-picker.format"), {qlonglong(i + 1)}), choices,
            card);
        picker->setCurrentIndex(int(SeamChoices::allCases().indexOf(s.seamChoices[i])));
        connect(picker, &SegmentedControl::activated, this,
                [this, i](int c) { m_model->setSeamChoice(i, SeamChoices::allCases().value(c)); });
        layout->addWidget(picker);
        auto* slider = new QSlider(Qt::Horizontal, card);
        slider->setObjectName(QStringLiteral("long-image-seam-slider-%1").arg(i));
        slider->setAccessibleName(
            AppLocalization::format(QStringLiteral("long-image.seam-picker.format"), {qlonglong(i + 1)}));
        slider->setRange(0, 300); // 0 … 600 in steps of 2
        // The slider counts steps of two pixels: step 45 is sent as an offset of 90.0, and the
        // last step, 300, as 600.0. render() divides by two on the way back.
        connect(slider, &QSlider::valueChanged, this, [this, i](int step) { m_model->setSeamOffset(i, step * 2.0); });
        layout->addWidget(slider);
        // The offset widgets are shown or hidden only here. That is enough because a changed
        // choice makes render() rebuild the cards.
        const bool manual = s.seamChoices[i] == SeamChoice::Manual;
        value->setVisible(manual);
        slider->setVisible(manual);
        m_offsetLabels << value;
        m_offsetSliders << slider;
        m_seamCards->addWidget(card);
    }
}

// Brings the widgets in line with the state. Plain values are set on each call, while rows and
// cards are rebuilt only when their data differs, since a rebuild replaces the widgets the user
// may be working with.
void LongImageView::render()
{
    const LongImageModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(), QString());
    m_picker->setEnabled(!s.isLoading);
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));
    m_feedback->setFeedback(s.importFeedback.value_or(MediaImportFeedback{}));

    m_options->setVisible(!s.imagePaths.isEmpty());
    m_direction->setCurrentIndex(int(StitchModes::allCases().indexOf(s.stitchMode)));
    m_listHeader->setText(m_model->listHeader());
    if (m_shownList != s.imagePaths) {
        m_shownList = s.imagePaths;
        rebuildList();
    }
    // Offsets are left out of this comparison, so dragging a slider does not replace the slider
    // under the pointer. The size check also forces a rebuild when the number of sliders no longer
    // matches the seams, which the loop below relies on.
    if (m_shownChoices != s.seamChoices || m_offsetSliders.size() != s.seamChoices.size()) {
        m_shownChoices = s.seamChoices;
        rebuildSeams();
    }
    for (int i = 0; i < m_offsetSliders.size(); ++i) {
        // The fraction is dropped, and value() gives 0 when the state has no offset for this seam.
        const int value = int(s.seamOffsets.value(i));
        m_offsetLabels[i]->setText(AppLocalization::format(QStringLiteral("裁去 %lld px"), {qlonglong(value)}));
        // An offset of 121 is labelled 121 px with the slider on step 60. Without the blocker,
        // moving the slider there would fire valueChanged and send 120 to the model, so drawing
        // the state would alter it.
        if (m_offsetSliders[i]->value() != value / 2) {
            const QSignalBlocker blocker(m_offsetSliders[i]);
            m_offsetSliders[i]->setValue(value / 2);
        }
    }
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isProcessing || s.isLoading);

    // Depends on the result alone, not on isProcessing, so an earlier long image stays visible
    // during a new run for as long as the state keeps its path.
    m_results->setVisible(s.resultPath.has_value());
    m_resultSlot->present(s.resultPath.value_or(QString()), QStringLiteral("long-image.result-title"), std::nullopt,
                          [model = QPointer<LongImageModel>(m_model)] {
                              if (model)
                                  model->stitch();
                          });

    followError();
}
