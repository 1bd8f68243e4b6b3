/*
 * Builds and updates the screen where picked photos are compressed, either by quality level or to
 * a typed size, and then compared with their originals. Control runs one way: user actions call
 * the model, and render() copies the model's state back into the widgets, which hold no settings
 * of their own. build() has to come before render(), since render() uses the widget pointers that
 * build() and its card builders fill in. The result card and comparison slider are the exception,
 * as renderResults() makes and removes them when results come and go. Segment buttons and size
 * chips are tied to model values by position, so the lists must keep the same order in building
 * and rendering.
 */
#include "Features/Conversion/ImageCompressionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Features/Conversion/ImageComparisonSlider.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// %1 is the text colour, filled in by addSegments(). The checked rule sets no colour, so a chosen
// segment keeps %1. The disabled rule comes last and so wins over it while the options card is
// disabled.
const QString segmentStyle =
    QStringLiteral("QPushButton { background: rgba(118,118,128,0.12); border: none; padding: 5px 10px; color: %1; }"
                   "QPushButton:checked { background: white; font-weight: 600; border-radius: 6px; }"
                   "QPushButton:disabled { color: rgba(60,60,67,0.4); }");

} // namespace

// Hands the base the given model together with a function that can make one on the live
// environment, so a caller can supply a model of its own.
ImageCompressionView::ImageCompressionView(ImageCompressionModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          // The screen is the model's QObject parent, so both go together, and the model's working
          // folder with them.
          return new ImageCompressionModel(std::make_shared<FileDialogPhotoPicker>(screen),
                                           ImageCompressionModel::Environment::live(), screen);
      })
{
    present(QStringLiteral("image-compress-view"), QStringLiteral("图片压缩"));
}

// Creates the lasting widgets and wires their signals. Whatever depends on the state, such as
// totals, visibility and the checked segment, is left to render(). The order of the addWidget()
// calls is the order on screen.
void ImageCompressionView::build()
{
    const auto [content, column] =
        ToolScreenColumn::make(this, QStringLiteral("image-compress-scroll"),
                               {QStringLiteral("减小图片体积，保留可用画质"),
                                QStringLiteral("支持批量压缩多张照片，适合邮件发送、表单上传和节省存储空间。"),
                                QStringLiteral("arrow.down.right.and.arrow.up.left"), ToolCategory::Conversion,
                                ImageCompressionModel::toolID});
    content->setObjectName(QStringLiteral("image-compress-content"));

    // These texts only stand until render() replaces them with the model's pickerTitle() and
    // pickerSubtitle(). The 50 matches maximumPhotoCount.
    m_picker = new PhotoPickerCard(QStringLiteral("选择待压缩图片"), QStringLiteral("支持单张或最多 50 张批量压缩"),
                                   AppTheme::teal(), content);
    // The second function asks the model at the time it is called, so a load or run that began
    // after build() also turns drops away.
    m_picker->acceptFileDrops([this](const QStringList& paths) { m_model->dropFiles(paths); },
                              [this] { return !m_model->isPickerDisabled(); });
    connect(m_picker, &QAbstractButton::clicked, m_model, &ImageCompressionModel::pickPhotos);
    column->addWidget(m_picker);
    m_pickerNotice = ConversionScreenParts::wrappedNote(QStringLiteral("image-compress-picker-notice"),
                                                        AppTheme::systemRed(), content);
    column->addWidget(m_pickerNotice);

    // Both builders parent their card to this view. Adding the cards to the column moves them to
    // the widget that owns that layout.
    m_overview = buildOverviewCard();
    m_options = buildOptionsCard();
    for (QWidget* card : {m_overview, m_options})
        column->addWidget(card);

    // compress() does its own checks for a current run and invalid options, so the button's
    // disabled state set in render() is not the only guard.
    m_action = PrimaryToolActionButton::named(
        QStringLiteral("image-compress-action"), QStringLiteral("开始压缩"),
        QStringLiteral("arrow.down.right.and.arrow.up.left"), AppTheme::teal(), [this] { m_model->compress(); },
        content);
    column->addWidget(m_action);

    const auto progress = ConversionScreenParts::progressLine(QStringLiteral("image-compress-progress"), content);
    m_progressRow = progress.row;
    m_progressText = progress.text;
    // A cancel takes effect between photos, so the row may stay for a while after the click. It
    // goes once isProcessing is false. The button needs no member, because it hides with its row.
    connect(progress.cancel, &QPushButton::clicked, m_model, &ImageCompressionModel::cancel);
    column->addWidget(m_progressRow);

    m_results = buildResultSection();
    column->addWidget(m_results);
    // The stretch comes last and takes the spare height, so the cards stay at the top when most of
    // them are hidden.
    column->addStretch(1);
}

// Title, size, preview and footnote start empty. render() fills them once there is at least one
// photo and hides the whole card otherwise.
QWidget* ImageCompressionView::buildOverviewCard()
{
    QWidget* card = WidgetStyle::namedWidget(QStringLiteral("image-compress-overview"), this);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("photo.stack"), 17, AppTheme::teal(), card));
    m_overviewTitle =
        ConversionScreenParts::namedLabel(QStringLiteral("image-compress-overview-title"),
                                          AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::teal(), card);
    row->addWidget(m_overviewTitle);
    row->addStretch(1);
    m_overviewBytes =
        ConversionScreenParts::namedLabel(QStringLiteral("image-compress-overview-bytes"),
                                          AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), card);
    row->addWidget(m_overviewBytes);
    column->addLayout(row);
    m_firstPreview = new TappableImagePreview(QString(), TappableImagePreview::ContentMode::Fit, card);
    m_firstPreview->setObjectName(QStringLiteral("image-compress-first-preview"));
    m_firstPreview->setFixedHeight(180);
    m_firstPreview->setCornerRadius(12);
    column->addWidget(m_firstPreview);
    m_overviewFootnote =
        ConversionScreenParts::wrappedNote(QStringLiteral("image-compress-footnote"), AppTheme::mutedInk(), card);
    column->addWidget(m_overviewFootnote);
    return card;
}

// Adds one checkable button per key and gives it the key's position as its id. The callers turn
// that id back into a value with allCases().value(id), and render() finds the button with
// allCases().indexOf(value), so `keys` must follow the order of allCases(). For example, the
// second key gets id 1, and a click on it picks allCases().value(1). `namePattern` needs a %1 for
// the id. The group belongs to `owner` and is deleted with it.
QButtonGroup* ImageCompressionView::addSegments(QHBoxLayout* row, QObject* owner, const QString& namePattern,
                                                const QStringList& keys, std::function<void(int)> chosen)
{
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < keys.size(); ++i) {
        auto* button = new QPushButton(AppLocalization::string(keys[i]));
        button->setObjectName(namePattern.arg(i));
        button->setCheckable(true);
        button->setStyleSheet(segmentStyle.arg(WidgetStyle::rgba(AppTheme::ink())));
        button->setFont(AppFont::font(AppFont::kFootnote));
        group->addButton(button, i);
        // The buttons are made without a parent and get one through the layout. Equal stretch
        // shares the row's width evenly among them.
        row->addWidget(button, 1);
    }
    // idClicked comes from user clicks and not from setChecked(), so render() can check a button
    // without calling the model again. Clicking the segment already chosen does emit it, but the
    // model's setOption() ignores an unchanged value.
    connect(group, &QButtonGroup::idClicked, this, std::move(chosen));
    return group;
}

// `index` must be the chip's place in sizeChips(), as render() pairs m_chips[i] with
// sizeChips()[i]. The button is not checkable: its selected look is painted by render() from
// isChipSelected().
QPushButton* ImageCompressionView::sizeChip(const ImageCompressionModel::SizeChip& chip, int index)
{
    auto* button = new QPushButton(AppLocalization::string(chip.title));
    button->setObjectName(QStringLiteral("image-compress-chip-%1").arg(index));
    button->setFont(AppFont::font(AppFont::kCaption));
    button->setCursor(Qt::PointingHandCursor);
    // The chip is captured by value, so the handler does not depend on the caller's reference.
    connect(button, &QPushButton::clicked, this, [this, chip] { m_model->chooseChip(chip); });
    return button;
}

// Builds the controls for both modes up front. render() shows just the section of the current
// mode, so switching back and forth creates nothing and leaves the other mode's values in the
// model.
QWidget* ImageCompressionView::buildOptionsCard()
{
    QWidget* card = WidgetStyle::namedWidget(QStringLiteral("image-compress-options"), this);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 14);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    m_modeGroup = addSegments(modes, card, QStringLiteral("image-compress-mode-%1"),
                              ConversionScreenParts::textsOf(CompressionModes::allCases(), &CompressionModes::rawValue),
                              [this](int id) { m_model->setMode(CompressionModes::allCases().value(id)); });
    column->addLayout(modes);

    // Preset levels.
    m_presetSection = new QWidget(card);
    auto* preset = WidgetStyle::columnLayout(m_presetSection, 8);
    preset->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("预设画质档位")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             m_presetSection));
    auto* levels = new QHBoxLayout;
    levels->setSpacing(0);
    m_levelGroup = addSegments(
        levels, m_presetSection, QStringLiteral("image-compress-level-%1"),
        ConversionScreenParts::textsOf(CompressionLevels::allCases(), &ImageCompressionModel::levelTitleKey),
        [this](int id) { m_model->setLevel(CompressionLevels::allCases().value(id)); });
    preset->addLayout(levels);
    m_levelDescription = ConversionScreenParts::wrappedNote(QStringLiteral("image-compress-level-description"),
                                                            AppTheme::mutedInk(), m_presetSection);
    preset->addWidget(m_levelDescription);
    column->addWidget(m_presetSection);

    // Target size.
    m_targetSection = new QWidget(card);
    auto* target = WidgetStyle::columnLayout(m_targetSection, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("目标文件大小上限")),
                                              AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                              m_targetSection));
    heading->addStretch(1);
    heading->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("不超过设定值")),
                                              AppFont::font(AppFont::kCaption), AppTheme::teal(), m_targetSection));
    target->addLayout(heading);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_targetField = new QLineEdit(m_targetSection);
    m_targetField->setObjectName(QStringLiteral("image-compress-target-field"));
    m_targetField->setPlaceholderText(AppLocalization::string(QStringLiteral("例如：500")));
    m_targetField->setAccessibleName(AppLocalization::string(QStringLiteral("目标文件大小上限")));
    m_targetField->setMaximumWidth(160);
    // The hint only suggests a keyboard to input methods and does not restrict what can be typed.
    // Bad text is therefore possible, and parsedTargetByteCount() decides whether it counts.
    m_targetField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires when the user edits and not on setText(), so the text render() writes into
    // the field is not sent back to the model.
    connect(m_targetField, &QLineEdit::textEdited, m_model, &ImageCompressionModel::setTargetText);
    fieldRow->addWidget(m_targetField);
    auto* units = new QWidget(m_targetSection);
    units->setFixedWidth(120);
    m_unitGroup = addSegments(
        WidgetStyle::rowLayout(units, 0), m_targetSection, QStringLiteral("image-compress-unit-%1"),
        ConversionScreenParts::textsOf(CompressionTargetUnits::allCases(), &CompressionTargetUnits::rawValue),
        [this](int id) { m_model->setTargetUnit(CompressionTargetUnits::allCases().value(id)); });
    fieldRow->addWidget(units);
    fieldRow->addStretch(1);
    target->addLayout(fieldRow);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Appending in list order keeps m_chips[i] and sizeChips()[i] the same chip.
    for (int i = 0; i < ImageCompressionModel::sizeChips().size(); ++i) {
        m_chips << sizeChip(ImageCompressionModel::sizeChips()[i], i);
        chips->addWidget(m_chips.last());
    }
    chips->addStretch(1);
    target->addLayout(chips);
    QLabel* note = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral(
            "系统将自动计算最适配的压缩质量与像素尺寸，确保输出大小严格控制在设定范围内，专为各类政务网、资格考试及邮箱上传设计。")),
        AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_targetSection);
    note->setWordWrap(true);
    target->addWidget(note);
    // Being a child of the target section, the warning is hidden along with it in Preset mode,
    // even if the typed size is invalid.
    m_targetWarning = WidgetStyle::namedWidget(QStringLiteral("image-compress-target-warning"), m_targetSection);
    auto* warning = WidgetStyle::rowLayout(m_targetWarning, 4);
    warning->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.circle.fill"), 12,
                                                AppTheme::systemRed(), m_targetWarning));
    warning->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("请输入有效的目标大小")),
                                              AppFont::font(AppFont::kCaption), AppTheme::systemRed(),
                                              m_targetWarning));
    warning->addStretch(1);
    target->addWidget(m_targetWarning);
    column->addWidget(m_targetSection);
    return card;
}

// Builds the lasting part of the results: heading, totals and comparison picker. The slider and
// the result card are added below them by renderResults(), which is why the layout is kept in a
// member.
QWidget* ImageCompressionView::buildResultSection()
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("image-compress-results"), this);
    m_resultsLayout = WidgetStyle::columnLayout(section, 14);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 17, AppTheme::teal(), section));
    head->addWidget(ConversionScreenParts::headline(QStringLiteral("压缩完成"), AppTheme::teal(), section));
    head->addStretch(1);
    m_savedPercent =
        ConversionScreenParts::namedLabel(QStringLiteral("image-compress-saved-percent"),
                                          AppFont::font(AppFont::kSubheadline, QFont::Bold), AppTheme::teal(), section);
    head->addWidget(m_savedPercent);
    m_resultsLayout->addLayout(head);

    auto* totals = WidgetStyle::namedWidget(QStringLiteral("image-compress-totals"), section);
    // The attribute makes a plain widget draw its style sheet background. The #name selector keeps
    // the tint and rounding off the labels inside.
    totals->setAttribute(Qt::WA_StyledBackground);
    totals->setStyleSheet(QStringLiteral("#image-compress-totals { background: %1; border-radius: 10px; }")
                              .arg(WidgetStyle::rgba(AppTheme::teal(), 0.08)));
    auto* totalsRow = WidgetStyle::rowLayout(totals, 16, {12, 12, 12, 12});
    // Adds a caption with an empty value label below it and passes the label out through `value`,
    // so that renderResults() can fill it. Capturing by reference is fine here because the lambda
    // is only called within this function.
    auto figure = [&](const QString& key, QLabel** value, const QColor& color) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kCaption),
                                              AppTheme::mutedInk(), totals));
        *value = WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), color, totals);
        box->addWidget(*value);
        totalsRow->addLayout(box);
    };
    figure(QStringLiteral("原始体积"), &m_resultInputBytes, AppTheme::ink());
    m_resultInputBytes->setObjectName(QStringLiteral("image-compress-result-input-bytes"));
    // The arrow is added between the two figure() calls, so the row reads from original to
    // compressed size.
    totalsRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("arrow.right"), 14, AppTheme::mutedInk(), totals));
    figure(QStringLiteral("压缩后体积"), &m_resultOutputBytes, AppTheme::teal());
    m_resultOutputBytes->setObjectName(QStringLiteral("image-compress-result-output-bytes"));
    totalsRow->addStretch(1);
    m_resultsLayout->addWidget(totals);

    m_comparisonPicker = new QComboBox(section);
    m_comparisonPicker->setObjectName(QStringLiteral("image-compress-comparison-picker"));
    m_comparisonPicker->setAccessibleName(AppLocalization::string(QStringLiteral("选择对比图片")));
    // activated fires for a user's choice and not for clear(), addItem() or setCurrentIndex().
    // With currentIndexChanged, refilling the list in renderResults() would overwrite the model's
    // comparison index.
    connect(m_comparisonPicker, &QComboBox::activated, m_model, &ImageCompressionModel::setComparisonIndex);
    m_resultsLayout->addWidget(m_comparisonPicker, 0, Qt::AlignLeft);
    return section;
}

// Copies the whole state into the widgets and can be repeated at any time. It does not change the
// model, and the input signals connected in this class do not fire on the setters used here, so no
// loop arises.
void ImageCompressionView::render()
{
    const ImageCompressionModel::State& s = m_model->state();
    const qsizetype n = s.inputPaths.size();

    m_picker->setTexts(m_model->pickerTitle(), m_model->pickerSubtitle());
    m_picker->setEnabled(!m_model->isPickerDisabled());
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));

    const bool hasInputs = n > 0;
    m_overview->setVisible(hasInputs);
    m_options->setVisible(hasInputs);
    m_action->setVisible(hasInputs);
    // The check also protects first() below, which must not be called on an empty list.
    if (hasInputs) {
        m_overviewTitle->setText(AppLocalization::format(QStringLiteral("待压缩图片 (%lld 张)"), {qlonglong(n)}));
        m_overviewBytes->setText(ByteCountFormatter::fileString(s.totalInputBytes));
        // Sets the path only when the first photo is a different one, so updates for progress or
        // options leave the preview alone.
        if (m_firstPreview->path() != s.inputPaths.first())
            m_firstPreview->setPath(s.inputPaths.first());
        // The line speaks of the selection as a whole, so it shows from two photos on.
        m_overviewFootnote->setVisible(n >= 2);
        m_overviewFootnote->setText(AppLocalization::formatCount(
            qlonglong(n), L10N_KEY("image-compression.selected.one.format"),
            L10N_KEY("共选择 %lld 张照片，将全部在本地设备进行高效无损/轻度有损压缩。"), {qlonglong(n)}));
    }
    // Matches setOption(), which refuses changes during a run. Loading alone does not disable the
    // options.
    m_options->setEnabled(!s.isProcessing);
    // Checking one button unchecks the others, since a QButtonGroup is exclusive by default. Each
    // mode must appear in allCases(): for a missing one indexOf() gives -1, and button(-1) returns
    // null. The same holds for levels and units below.
    m_modeGroup->button(int(CompressionModes::allCases().indexOf(s.mode)))->setChecked(true);
    m_presetSection->setVisible(s.mode == CompressionMode::Preset);
    m_targetSection->setVisible(s.mode == CompressionMode::TargetSize);
    m_levelGroup->button(int(CompressionLevels::allCases().indexOf(s.level)))->setChecked(true);
    m_levelDescription->setText(AppLocalization::string(ImageCompressionModel::levelDescriptionKey(s.level)));
    // While the user types, field and state already agree and the field is left alone. An
    // unconditional setText() would move the cursor to the end on every keystroke. The texts
    // differ when, for instance, a chip has set the size.
    if (m_targetField->text() != s.targetText)
        m_targetField->setText(s.targetText);
    m_unitGroup->button(int(CompressionTargetUnits::allCases().indexOf(s.targetUnit)))->setChecked(true);
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool selected = m_model->isChipSelected(ImageCompressionModel::sizeChips()[i]);
        m_chips[i]->setFont(AppFont::font(AppFont::kCaption, selected ? QFont::Bold : QFont::Normal));
        // Selected and plain chips share padding, radius and border width and differ in colours
        // and font weight. %1 is the background, %2 the text and %3 the border.
        m_chips[i]->setStyleSheet(
            QStringLiteral(
                "QPushButton { padding: 5px 10px; border-radius: 11px; background: %1; color: %2; border: 1px solid %3; }")
                .arg(selected ? WidgetStyle::rgba(ConversionScreenParts::accent())
                              : QStringLiteral("rgba(255,255,255,0.7)"),
                     selected ? QStringLiteral("white") : WidgetStyle::rgba(AppTheme::ink()),
                     selected ? WidgetStyle::rgba(ConversionScreenParts::accent())
                              : WidgetStyle::rgba(AppTheme::ink(), 0.12)));
    }
    // No parsed byte count means the typed size is unusable. This is set in either mode, and the
    // section around it decides whether it can be seen.
    m_targetWarning->setVisible(!m_model->parsedTargetByteCount().has_value());

    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(m_model->isActionDisabled());
    m_progressRow->setVisible(s.isProcessing);
    m_progressText->setText(m_model->progressText());

    renderResults();

    followError();
}

// Brings the result section in line with the state. The card and the picker's entries are rebuilt
// only when the list of result paths changes, while totals, index and slider are refreshed on each
// call.
void ImageCompressionView::renderResults()
{
    const ImageCompressionModel::State& s = m_model->state();
    m_results->setVisible(!s.resultPaths.isEmpty());
    if (s.resultPaths.isEmpty()) {
        // Forgetting the shown list makes the next results rebuild the card and entries, even if
        // their paths equal the former ones.
        m_shownResults.clear();
        // Deleting a null pointer does nothing, so repeated calls without results are fine. The
        // member must be reset, because a null m_slider is what makes a later call create a new
        // one.
        delete m_slider;
        m_slider = nullptr;
        WidgetStyle::discard(m_resultCard);
        m_resultCard = nullptr;
        return;
    }
    // resultInputBytes belongs to the compressed batch, whereas totalInputBytes is the figure
    // shown for the picked photos. For example, 1,000,000 bytes in and 350,000 out give 65.
    const int percent = ImageCompressionModel::savedPercent(s.resultInputBytes, s.totalOutputBytes);
    // The label is hidden at 0, which covers a batch that grew as well as a tiny saving: 1,000,000
    // to 996,000 bytes is 0.4 percent and rounds to 0, while 995,000 is 0.5 percent and shows as
    // 1.
    m_savedPercent->setVisible(percent >= 1);
    m_savedPercent->setText(AppLocalization::format(QStringLiteral("体积减小 %lld%%"), {qlonglong(percent)}));
    m_resultInputBytes->setText(ByteCountFormatter::fileString(s.resultInputBytes));
    m_resultOutputBytes->setText(ByteCountFormatter::fileString(s.totalOutputBytes));

    const qsizetype count = s.resultPaths.size();
    // Results are told apart by their paths alone, so an equal list keeps the present card and
    // entries.
    if (m_shownResults != s.resultPaths) {
        m_shownResults = s.resultPaths;
        m_comparisonPicker->clear();
        // Labels count from 1 and indexes from 0: the entry at index 0 reads as photo 1, and
        // comparisonIndex is the plain index.
        for (qsizetype i = 0; i < count; ++i)
            m_comparisonPicker->addItem(AppLocalization::format(QStringLiteral("第 %lld 张"), {qlonglong(i + 1)}));
        WidgetStyle::discard(m_resultCard);
        // value(0) gives an empty string instead of failing if there is no source path. The rerun
        // goes through compress(), so it uses the photos and options set at that moment.
        m_resultCard = new ProcessingResultCard(
            s.resultPaths, QStringLiteral("image-compress.complete"), s.resultInputPaths.value(0),
            ConversionScreenParts::rerun(m_model, &ImageCompressionModel::compress), m_results);
        m_resultsLayout->addWidget(m_resultCard);
    }
    m_comparisonPicker->setVisible(count >= 2);
    // Has to follow the refill above, because clear() and addItem() reset the current entry. With
    // a single result the picker is hidden but still kept in step.
    m_comparisonPicker->setCurrentIndex(s.comparisonIndex);
    // Without a pair, a slider that already exists stays as it is.
    if (const auto pair = m_model->comparisonPair()) {
        if (!m_slider) {
            m_slider = new ImageComparisonSlider(pair->first, pair->second, m_results);
            // Puts the slider right below the picker. With heading, totals and picker at 0, 1 and
            // 2, it goes in at 3 and pushes the card, added just before, to 4. A card rebuilt
            // later is appended and so also ends up below the slider.
            m_resultsLayout->insertWidget(m_resultsLayout->indexOf(m_comparisonPicker) + 1, m_slider);
        } else {
            // Reuses the slider for another pair or a new run instead of building it again.
            m_slider->setPaths(pair->first, pair->second);
        }
    }
}
