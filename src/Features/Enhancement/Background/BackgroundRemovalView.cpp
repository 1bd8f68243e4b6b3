/*
 * Lays out the cut-out page in `build` and lets `render` show or hide its parts as the model's
 * state changes. The photo and its action appear once there is an input path, the progress row
 * during a run, and the results once a cut-out exists. The action button starts the run in the
 * model; the link below the result opens the replacement page with the finished cut-out. `render`
 * uses the widgets that `build` creates, so `build` has to come first.
 */
#include "Features/Enhancement/Background/BackgroundRemovalView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Background/BackgroundReplacementView.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/DetailNavigation.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// A function instead of a namespace constant, so AppTheme is asked while a page is being built and
// not during static initialisation.
QColor removalAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}
// Shared by the input and the cut-out preview, so both have the same height and are easy to
// compare.
constexpr int kRemovalPreviewHeight = 260;
} // namespace

BackgroundRemovalView::BackgroundRemovalView(BackgroundRemovalModel* model, QWidget* parent)
    : PhotoToolView(model, parent)
{
    present(QStringLiteral("image-background-removal-view"), QStringLiteral("图片去背景"));
}

void BackgroundRemovalView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("image-background-removal-scroll"),
        {QStringLiteral("图片去背景"),
         QStringLiteral("使用设备本机的主体识别能力，导出透明 PNG；人像和主体清晰的物品效果更好。"),
         QStringLiteral("person.crop.rectangle"), ToolCategory::Enhancement, BackgroundRemovalModel::toolID});
    addPicker(column, QStringLiteral("image-compress.select"), QStringLiteral("图片完全在设备本地处理，绝不上传"),
              &BackgroundRemovalModel::pickPhoto, content);

    // Holds the preview, the progress row and the action button. Hiding it hides them all, so the
    // progress row cannot show without a photo whatever its own visibility is.
    m_loaded = new QWidget(content);
    auto* loaded = WidgetStyle::columnLayout(m_loaded, 20);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(8);
    m_input = new TappableImagePreview(QString(), TappableImagePreview::ContentMode::Fit, m_loaded);
    m_input->setObjectName(QStringLiteral("image-background-removal-input"));
    m_input->setCornerRadius(16);
    m_input->setFixedHeight(kRemovalPreviewHeight);
    previewColumn->addWidget(m_input);
    previewColumn->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("轻点图片可放大查看原图")),
                                                    AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_loaded));
    loaded->addLayout(previewColumn);

    m_progress = WidgetStyle::namedWidget(QStringLiteral("image-background-removal-progress"), m_loaded);
    ToolSurface::apply(m_progress, removalAccent());
    auto* progressRow = WidgetStyle::rowLayout(m_progress, 12, {14, 14, 14, 14});
    auto* spinner = new QProgressBar(m_progress);
    // Minimum and maximum both 0 put a QProgressBar into its busy state. The model's state has
    // only a running flag, no percentage to show.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(60);
    // The bar shows no text of its own, so screen readers get the same sentence that stands beside
    // it.
    spinner->setAccessibleName(AppLocalization::string(QStringLiteral("正在识别并分割主体…")));
    progressRow->addWidget(spinner);
    // Says what runs: the subjects are found by image analysis on this computer.
    QLabel* progressText =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("正在识别并分割主体…")),
                               AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), m_progress);
    // Wrapping together with the stretch of 1 lets the sentence use the width left beside the
    // fixed 60-pixel bar and continue on further lines in a narrow window.
    progressText->setWordWrap(true);
    progressRow->addWidget(progressText, 1);
    loaded->addWidget(m_progress);

    addActionButton(
        loaded, QStringLiteral("background-removal.action"), QStringLiteral("person.crop.rectangle"),
        QStringLiteral("image-background-removal-action"), [this] { m_model->process(); }, m_loaded);
    column->addWidget(m_loaded);

    m_results = WidgetStyle::namedWidget(QStringLiteral("image-background-removal-results"), content);
    auto* results = WidgetStyle::columnLayout(m_results, 10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("checkerboard.rectangle"), 15, AppTheme::teal(), m_results));
    heading->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("透明背景抠图预览（灰白格表示透明区）")),
                               AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::teal(), m_results));
    heading->addStretch(1);
    results->addLayout(heading);
    m_cutout = new TappableImagePreview(QString(), TappableImagePreview::ContentMode::Fit, m_results);
    m_cutout->setObjectName(QStringLiteral("image-background-removal-cutout"));
    // Without a backdrop, transparent areas would look like the page behind them; the heading
    // above explains the pattern to the user.
    m_cutout->imagePreview()->setUsesTransparencyBackdrop(true);
    m_cutout->setCornerRadius(16);
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.1f);
    m_cutout->setOutline(outline, 1);
    m_cutout->setFixedHeight(kRemovalPreviewHeight);
    results->addWidget(m_cutout);
    // The slot may stay when empty because `render` hides the whole of `m_results`, slot included,
    // while there is no cut-out.
    addResultSlot(results, ProcessingResultSlot::WhenEmpty::Stays, m_results,
                  QStringLiteral("image-background-removal-result-slot"));
    auto* link = new QPushButton(m_results);
    link->setObjectName(QStringLiteral("image-background-removal-replace-link"));
    link->setText(AppLocalization::string(QStringLiteral("需要为抠出的主体替换底色或背景？前往“抠图换背景”")));
    link->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("paintpalette.fill"), 14, 4, removalAccent(), devicePixelRatioF()));
    link->setFont(AppFont::font(AppFont::kFootnote, QFont::DemiBold));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; padding: 4px 0; }")
                            .arg(WidgetStyle::rgba(removalAccent())));
    connect(link, &QPushButton::clicked, this, &BackgroundRemovalView::openReplacement);
    results->addWidget(link);
    column->addWidget(m_results);
    column->addStretch(1);
}

// The path is read at the click, not when the link is built, so the page opens with the current
// cut-out. Without one, nothing happens.
void BackgroundRemovalView::openReplacement()
{
    if (const std::optional<QString>& result = m_model->state().resultPath)
        DetailNavigation::push(this, new BackgroundReplacementView(*result));
}

void BackgroundRemovalView::render()
{
    const BackgroundRemovalModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(),
                       AppLocalization::string(QStringLiteral("图片完全在设备本地处理，绝不上传")));
    m_loaded->setVisible(s.inputPath.has_value());
    // `render` runs again for changes that have nothing to do with the photo, such as a run
    // starting, so the path is set only when it differs from the one shown.
    if (s.inputPath && m_input->path() != *s.inputPath)
        m_input->setPath(*s.inputPath);
    m_progress->setVisible(s.isProcessing);
    m_action->setTitleText(m_model->actionTitle());
    // Locked while a photo is loading as well, so that the button cannot start a run on the old
    // photo when a new one is on its way. The progress row shows for runs only.
    m_action->setActionDisabled(s.isProcessing || s.isLoading);

    // No result and an empty path are treated alike from here on: both hide the results.
    const QString result = s.resultPath.value_or(QString());
    m_results->setVisible(!result.isEmpty());
    // `m_shownResult` also records the empty state. With cut-out A shown, a new photo sets it to
    // empty and leaves A in the hidden preview; the next cut-out B then differs from empty and
    // replaces A as the results reappear.
    if (result != m_shownResult) {
        m_shownResult = result;
        if (!result.isEmpty())
            m_cutout->setPath(result);
    }
    // The retry goes through `process`, which starts nothing while a run is going on. The QPointer
    // turns a retry after the model's end into a no-op.
    m_resultSlot->present(result, QStringLiteral("background-removal.result-title"), s.inputPath,
                          [model = QPointer<BackgroundRemovalModel>(m_model)] {
                              if (model)
                                  model->process();
                          });
    followError();
}
