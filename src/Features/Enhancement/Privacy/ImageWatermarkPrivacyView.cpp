/*
 * Builds and refreshes the watermark screen: photo picker, preview, a card of settings, export
 * button, progress row and result slot. build() creates the widgets once, with buildPreview() and
 * buildControls() making the two middle sections, and stores in members those that later change.
 * User input goes straight to the model's setters, and render() copies the model's state back into
 * the widgets. That copy must not reach the setters again, so render() relies on signals that fire
 * for user input only, or blocks signals. Several lists of buttons are matched to their enum cases
 * by position, so they must be filled in allCases() order.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkPrivacyView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Privacy/FittedImageView.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

// Sliders move in steps of 0.05.
constexpr double kWatermarkSliderStep = 0.05;
int watermarkSliderValue(double value)
{
    // Rounds rather than truncates, because 0.05 has no exact binary form: a quotient such as 0.15
    // / 0.05 can land just below 3, and a plain cast would then give 2.
    return int(std::lround(value / kWatermarkSliderStep));
}

// Derives the whole sheet from one tint, accent when selected and muted ink otherwise: border at
// half strength, text at full strength, and a fill of 10% or none. The focus border uses the
// accent in both states, so keyboard focus shows on an unselected chip too.
QString watermarkChipStyle(bool selected)
{
    const QColor tint = selected ? PhotoToolWidgets::accent() : AppTheme::mutedInk();
    return QStringLiteral("QPushButton { padding: 5px 10px; border-radius: 8px; border: 1px solid %1; color: %2;"
                          " background: %3; }"
                          "QPushButton:focus { border: 2px solid %4; }")
        .arg(WidgetStyle::rgba(tint, 0.5), WidgetStyle::rgba(tint), WidgetStyle::rgba(tint, selected ? 0.1 : 0.0),
             WidgetStyle::rgba(PhotoToolWidgets::accent()));
}

// Style sheets are parsed again on every set: only a real change is applied, so a dragged
// slider does not restyle every chip.
void restyleWatermarkChip(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// Draws a filled circle with a faint grey ring, so that a white dot still stands out on a light
// card. The pixmap has 28 pixels a side at a pixel ratio of 2, which makes it 14 units wide, the
// icon size the colour buttons ask for.
QIcon watermarkColorDot(const QColor& color)
{
    QPixmap dot(28, 28);
    // A new QPixmap holds undefined pixels, so it is cleared before the circle is drawn; the
    // corners outside the circle stay transparent.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    QColor outline = AppTheme::systemGray();
    outline.setAlphaF(0.3f);
    painter.setPen(QPen(outline, 2));
    // The pen is 2 wide and centred on the ellipse's edge, so the rectangle is inset by 1: the
    // ring then covers 0 to 28 and is not cut off at the pixmap's border.
    painter.drawEllipse(QRectF(1, 1, 26, 26));
    // Painting ends before the pixmap is changed and copied into the icon. The pixel ratio is set
    // only afterwards, so the coordinates above count device pixels, not units.
    painter.end();
    dot.setDevicePixelRatio(2);
    return QIcon(dot);
}

QLabel* watermarkHeading(const QString& key, QWidget* parent)
{
    return WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                  AppTheme::ink(), parent);
}

// A titled group of the controls card, its rows 8 apart.
QVBoxLayout* watermarkSection(const QString& key, QWidget* card)
{
    // The layout starts without a parent; the caller must add it to the card's column, which then
    // owns it. The heading already belongs to the card.
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(watermarkHeading(key, card));
    return section;
}

// A slider's value shown without moving the model again.
void showSliderValue(QSlider* slider, double value)
{
    // Without the blocker, setValue() would emit valueChanged and call the model's setter from
    // inside render(). A value between two steps would also be overwritten by its rounded form:
    // 0.87 shows as step 17 and would come back as 0.85.
    const QSignalBlocker block(slider);
    slider->setValue(watermarkSliderValue(value));
}

} // namespace

ImageWatermarkPrivacyView::ImageWatermarkPrivacyView(ImageWatermarkModel* model, QWidget* parent)
    : PhotoToolView(model, parent)
{
    present(QStringLiteral("image-watermark-privacy-view"), QStringLiteral("image-watermark.nav.title"));
}

// Adds the sections in their order on the screen, from top to bottom. It must run before render(),
// which uses the members set here without checking them. Labels made with an empty text get their
// words from render().
void ImageWatermarkPrivacyView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("image-watermark-scroll"),
        {QStringLiteral("tool.image-watermark-privacy.title"), QStringLiteral("image-watermark.hero.subtitle"),
         QStringLiteral("eye.slash"), ToolCategory::Enhancement, ImageWatermarkModel::toolID});
    content->setObjectName(QStringLiteral("image-watermark-content"));

    addPicker(column, QStringLiteral("image-watermark.picker.idle"), QStringLiteral("image-watermark.picker.subtitle"),
              &ImageWatermarkModel::pickPhotos, content, QStringLiteral("image-watermark-picker"));
    // Drops are tied to isProcessing alone, while render() disables the picker card during a load
    // as well.
    takeDrops(&ImageWatermarkModel::State::isProcessing);
    m_pickerNotice = PhotoToolWidgets::pickerNotice(QStringLiteral("image-watermark-picker-notice"), content);
    column->addWidget(m_pickerNotice);

    m_previewSection = buildPreview(content);
    column->addWidget(m_previewSection);
    m_controls = buildControls(content);
    column->addWidget(m_controls);

    // The single-photo title is only the starting text; render() replaces it with the model's
    // exportTitle().
    addActionButton(
        column, QStringLiteral("image-watermark.export.single"), QStringLiteral("eye.slash"),
        QStringLiteral("image-watermark-export"), [this] { m_model->exportAll(); }, content);

    // The text and the cancel button share one widget so that render() can show or hide both with
    // a single call, following isProcessing.
    m_progressRow = WidgetStyle::namedWidget(QStringLiteral("image-watermark-progress"), content);
    auto* progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    m_progressText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                            m_progressRow);
    m_progressText->setObjectName(QStringLiteral("image-watermark-progress-text"));
    progress->addWidget(m_progressText);
    progress->addStretch(1);
    auto* cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), m_progressRow);
    cancel->setObjectName(QStringLiteral("image-watermark-cancel"));
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, m_model, &ImageWatermarkModel::cancel);
    progress->addWidget(cancel);
    column->addWidget(m_progressRow);

    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Stays, content);
    // Takes up the spare height, so the sections stay at the top when render() hides some of them.
    column->addStretch(1);
}

// Returns the section for build() to place and keeps the count label and the picture in members
// for render() to fill.
QWidget* ImageWatermarkPrivacyView::buildPreview(QWidget* parent)
{
    const PhotoToolWidgets::PreviewSection section =
        PhotoToolWidgets::previewSection(QStringLiteral("image-watermark-preview-section"), QStringLiteral("sparkles"),
                                         L10N_KEY("image-watermark.preview.title"), parent);
    // Pushes the photo count to the far end of the title row.
    section.head->addStretch(1);
    m_previewCount =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), section.widget);
    m_previewCount->setObjectName(QStringLiteral("image-watermark-preview-count"));
    section.head->addWidget(m_previewCount);
    m_preview = new FittedImageView(260, 16, section.widget);
    m_preview->setObjectName(QStringLiteral("image-watermark-preview"));
    m_preview->setAccessibleName(AppLocalization::string(QStringLiteral("image-watermark.preview.title")));
    section.column->addWidget(m_preview);
    return section.widget;
}

// Builds the settings card from top to bottom: content, placement, density, colour, opacity and
// metadata. Widgets get no current values here, apart from the preset chips' texts; render() sets
// the rest from the state. The parts that depend on another setting, such as the presets or the
// density, sit in widgets of their own so that they can be hidden separately.
QWidget* ImageWatermarkPrivacyView::buildControls(QWidget* parent)
{
    QWidget* card = PhotoToolWidgets::surfaceCard(QStringLiteral("image-watermark-controls"), parent);
    auto* column = WidgetStyle::columnLayout(card, 16, QMargins(16, 16, 16, 16));

    // Content: presets, an own text or today's date.
    QVBoxLayout* contentSection = watermarkSection(L10N_KEY("image-watermark.section.content"), card);
    // A button group is exclusive by default, so checking one segment in render() unchecks the
    // others.
    m_sourceGroup = new QButtonGroup(card);
    auto* sources = new QHBoxLayout;
    sources->setSpacing(0);
    const QList<WatermarkContentSource>& sourceCases = WatermarkContentSources::allCases();
    for (int i = 0; i < sourceCases.size(); ++i) {
        const QString title = AppLocalization::string(WatermarkContentSources::titleKey(sourceCases[i]));
        QPushButton* segment = PhotoToolWidgets::spokenButton(
            title, QStringLiteral("image-watermark-source-%1").arg(WatermarkContentSources::rawValue(sourceCases[i])),
            card);
        segment->setCheckable(true);
        segment->setAccessibleDescription(AppLocalization::string(QStringLiteral("image-watermark.picker.type")));
        // The id is the case's position in allCases(). The click handler below turns it back into
        // a source, and render() finds the button to check by the same number.
        m_sourceGroup->addButton(segment, i);
        sources->addWidget(segment, 1);
    }
    // idClicked fires for clicks and not for setChecked(), so render() can check a segment without
    // calling setSource() again.
    connect(m_sourceGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setSource(WatermarkContentSources::allCases().value(id)); });
    contentSection->addLayout(sources);

    m_presetSection = new QWidget(card);
    auto* presets = WidgetStyle::columnLayout(m_presetSection, 6);
    presets->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("image-watermark.presets.quickpick")),
                               AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_presetSection));
    m_presetRow = new QWidget(m_presetSection);
    auto* presetRow = WidgetStyle::rowLayout(m_presetRow, 8);
    // The stretch goes in first and still ends up last, because fillPresetChips() inserts its
    // chips at positions 0, 1, 2 and so on in front of it.
    presetRow->addStretch(1);
    // The strip takes the chips' height, so they are there before it is made.
    fillPresetChips();
    presets->addWidget(
        WidgetStyle::sidewaysStrip(m_presetRow, QStringLiteral("image-watermark-presets"), m_presetSection));
    contentSection->addWidget(m_presetSection);

    m_customField = new QLineEdit(card);
    m_customField->setObjectName(QStringLiteral("image-watermark-custom-text"));
    m_customField->setPlaceholderText(AppLocalization::string(QStringLiteral("image-watermark.custom.placeholder")));
    m_customField->setAccessibleName(AppLocalization::string(QStringLiteral("image-watermark.custom.placeholder")));
    // textEdited fires only when the user edits, unlike textChanged, so the setText() in render()
    // does not come back to the model as a new setting.
    connect(m_customField, &QLineEdit::textEdited, m_model, &ImageWatermarkModel::setCustomText);
    contentSection->addWidget(m_customField);
    m_dateText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    m_dateText->setObjectName(QStringLiteral("image-watermark-date"));
    contentSection->addWidget(m_dateText);
    column->addLayout(contentSection);

    // Placement.
    QVBoxLayout* layoutSection = watermarkSection(L10N_KEY("image-watermark.section.layout"), card);
    auto* cornerRow = new QWidget(card);
    auto* corners = WidgetStyle::rowLayout(cornerRow, 8);
    for (const ImageWatermarkCorner corner : ImageWatermarkCorners::allCases()) {
        QPushButton* button = PhotoToolWidgets::spokenButton(
            ImageWatermarkCorners::title(corner),
            QStringLiteral("image-watermark-corner-%1").arg(ImageWatermarkCorners::rawValue(corner)), cornerRow);
        button->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
        // The case is captured by value, since the loop variable is gone by the time the chip is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, corner] { m_model->setCorner(corner); });
        corners->addWidget(button);
        // Entry i must stay the chip of allCases()[i]: render() decides by position alone which
        // chip to mark as selected.
        m_cornerChips << button;
    }
    corners->addStretch(1);
    layoutSection->addWidget(WidgetStyle::sidewaysStrip(cornerRow, QStringLiteral("image-watermark-corners"), card));
    column->addLayout(layoutSection);

    // Density, for the tiled placement only.
    m_densitySection = new QWidget(card);
    auto* density = WidgetStyle::columnLayout(m_densitySection, 6);
    auto* densityHead = new QHBoxLayout;
    m_densityText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(),
                                           m_densitySection);
    m_densityText->setObjectName(QStringLiteral("image-watermark-density-text"));
    densityHead->addWidget(m_densityText);
    densityHead->addStretch(1);
    m_densityHint =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_densitySection);
    m_densityHint->setObjectName(QStringLiteral("image-watermark-density-hint"));
    densityHead->addWidget(m_densityHint);
    density->addLayout(densityHead);
    auto* densityRow = new QHBoxLayout;
    densityRow->setSpacing(8);
    densityRow->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("image-watermark.density.sparse")),
                               AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_densitySection));
    // The slider itself runs from step 10 to step 40; the model's default density of 1.0 is step
    // 20.
    m_densitySlider = stepSlider(QStringLiteral("image-watermark-density"), 0.5, 2.0, &ImageWatermarkModel::setDensity,
                                 m_densitySection);
    densityRow->addWidget(m_densitySlider, 1);
    densityRow->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("image-watermark.density.dense")),
                               AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_densitySection));
    density->addLayout(densityRow);
    column->addWidget(m_densitySection);

    // Colour.
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(4);
    colorRow->addWidget(watermarkHeading(QStringLiteral("image-watermark.section.color"), card));
    colorRow->addStretch(1);
    for (const ImageWatermarkColor color : ImageWatermarkColors::allCases()) {
        QPushButton* button = PhotoToolWidgets::spokenButton(
            ImageWatermarkColors::title(color),
            QStringLiteral("image-watermark-color-%1").arg(ImageWatermarkColors::rawValue(color)), card);
        button->setIcon(watermarkColorDot(ImageWatermarkColors::textColor(color)));
        button->setIconSize(QSize(14, 14));
        button->setFont(AppFont::font(AppFont::kCaption));
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, color] { m_model->setColor(color); });
        colorRow->addWidget(button);
        // Kept in allCases() order, as with the placement chips, because render() compares by
        // position.
        m_colorButtons << button;
    }
    column->addLayout(colorRow);

    // Opacity.
    auto* opacity = new QVBoxLayout;
    opacity->setSpacing(6);
    m_opacityText =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), card);
    m_opacityText->setObjectName(QStringLiteral("image-watermark-opacity-text"));
    opacity->addWidget(m_opacityText);
    // Runs from step 3 to step 20, so the slider cannot go below 0.15 and make the mark vanish
    // entirely. The default of 0.85 is step 17.
    m_opacitySlider =
        stepSlider(QStringLiteral("image-watermark-opacity"), 0.15, 1.0, &ImageWatermarkModel::setOpacity, card);
    opacity->addWidget(m_opacitySlider);
    column->addLayout(opacity);

    // Metadata.
    m_metadataSwitch = new QCheckBox(AppLocalization::string(QStringLiteral("image-watermark.exif.toggle")), card);
    m_metadataSwitch->setObjectName(QStringLiteral("image-watermark-exif-toggle"));
    m_metadataSwitch->setAccessibleName(m_metadataSwitch->text());
    // toggled also fires when the box is set from code, which is why render() blocks its signals
    // around setChecked().
    connect(m_metadataSwitch, &QCheckBox::toggled, m_model, &ImageWatermarkModel::setRemovesMetadata);
    column->addWidget(m_metadataSwitch);
    m_metadataNote = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    m_metadataNote->setObjectName(QStringLiteral("image-watermark-exif-note"));
    m_metadataNote->setWordWrap(true);
    column->addWidget(m_metadataNote);
    return card;
}

// Makes a slider whose integer position counts steps of 0.05, since QSlider holds whole numbers
// only. The member pointer names the model's setter, which lets density and opacity share this
// code.
QSlider* ImageWatermarkPrivacyView::stepSlider(const QString& name, double from, double to,
                                               void (ImageWatermarkModel::*set)(double), QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    // The range is set before the connection is made. A new slider stands at 0, so a minimum of 10
    // moves it at once and emits valueChanged; connected earlier, that would overwrite the model's
    // density with 0.5.
    slider->setRange(watermarkSliderValue(from), watermarkSliderValue(to));
    // The model is the connection's context: the step goes to it for as long as it lives.
    ImageWatermarkModel* model = m_model;
    // Converts a step back into a setting: 17 gives about 0.85. The lambda captures the model and
    // not the view, matching the connection's context.
    connect(slider, &QSlider::valueChanged, model,
            [model, set](int value) { (model->*set)(value * kWatermarkSliderStep); });
    return slider;
}

// Called once while the card is built and again from each render(); the comparison with the texts
// last shown makes the repeated calls cheap and leaves existing chips, and their keyboard focus,
// alone.
void ImageWatermarkPrivacyView::fillPresetChips()
{
    const QStringList presets = ImageWatermarkModel::antiTheftPresets();
    if (presets == m_shownPresets)
        return;
    // The texts follow the language; the chips are made anew when it changes.
    qDeleteAll(m_presetChips);
    // qDeleteAll() frees the buttons but leaves their pointers in the list, so it has to be
    // emptied before render() walks it again. The deleted buttons drop out of the row's layout by
    // themselves.
    m_presetChips.clear();
    m_shownPresets = presets;
    // The cast is unchecked: m_presetRow must keep the horizontal box layout it was given in
    // buildControls().
    auto* row = static_cast<QHBoxLayout*>(m_presetRow->layout());
    for (int i = 0; i < presets.size(); ++i) {
        QPushButton* button =
            PhotoToolWidgets::spokenButton(presets[i], QStringLiteral("image-watermark-preset-%1").arg(i), m_presetRow);
        button->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
        button->setStyleSheet(watermarkChipStyle(false));
        // Each chip carries its own copy of the text, and that text, not an index, is what the
        // model stores as the selected preset.
        connect(button, &QPushButton::clicked, this, [this, text = presets[i]] { m_model->choosePreset(text); });
        // Position i keeps the chips in preset order and in front of the trailing stretch.
        row->insertWidget(i, button);
        m_presetChips << button;
    }
}

// Brings every changing widget in line with the model's state and can be repeated at any time
// after build(). It works in one direction only: a new control added here must not report a value
// set from code back to the model, or rendering would trigger further changes.
void ImageWatermarkPrivacyView::render()
{
    const ImageWatermarkModel::State& s = m_model->state();
    const bool hasInputs = !s.inputPaths.isEmpty();

    m_picker->setTexts(m_model->pickerTitle(),
                       AppLocalization::string(QStringLiteral("image-watermark.picker.subtitle")));
    // Disabled during a load as well as during an export; the export button below follows the same
    // condition.
    m_picker->setEnabled(!s.isProcessing && !s.isLoading);
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));

    // Photos can be present while no preview source is, for instance when none has decoded. The
    // preview then stays hidden, but the controls and the export button still show.
    m_previewSection->setVisible(hasInputs && !s.previewSource.isNull());
    m_previewCount->setText(m_model->previewCountText());
    m_previewCount->setVisible(s.inputPaths.size() >= 2);
    // Until a marked picture exists, the plain photo stands in for it, so the section is not
    // blank.
    m_preview->setImage(s.preview.isNull() ? s.previewSource : s.preview);
    m_controls->setVisible(hasInputs);
    m_action->setVisible(hasInputs);

    // Looks up the button by the id it got in buildControls(), the position of its source in
    // allCases(). This comes before the loop below, which reads isChecked() to choose each
    // segment's style.
    m_sourceGroup->button(int(WatermarkContentSources::allCases().indexOf(s.source)))->setChecked(true);
    for (QAbstractButton* button : m_sourceGroup->buttons())
        restyleWatermarkChip(button, watermarkChipStyle(button->isChecked()));
    m_presetSection->setVisible(s.source == WatermarkContentSource::presets);
    // Has to come before the loop below: freshly made chips start in the unselected style, and the
    // loop then highlights the chosen one.
    fillPresetChips();
    for (QPushButton* button : std::as_const(m_presetChips))
        restyleWatermarkChip(button, watermarkChipStyle(m_model->isPresetSelected(button->text())));
    m_customField->setVisible(s.source == WatermarkContentSource::custom);
    // Sets the text only when it differs. QLineEdit::setText() moves the cursor to the end and
    // clears the undo history, which would disturb someone typing in the middle of the text.
    if (m_customField->text() != s.customText)
        m_customField->setText(s.customText);
    m_dateText->setVisible(s.source == WatermarkContentSource::date);
    // The date is looked up only while its label shows, and again at each render, so the label can
    // move on after midnight.
    if (s.source == WatermarkContentSource::date)
        m_dateText->setText(
            AppLocalization::format(QStringLiteral("image-watermark.today.format"), {m_model->todayText()}));

    for (int i = 0; i < m_cornerChips.size(); ++i)
        restyleWatermarkChip(m_cornerChips[i], watermarkChipStyle(ImageWatermarkCorners::allCases()[i] == s.corner));
    m_densitySection->setVisible(s.corner == ImageWatermarkCorner::tiled);
    m_densityText->setText(m_model->densityText());
    // The slider's spoken name repeats the label's text, so a screen reader gets the same wording
    // as the eye; the opacity slider does likewise.
    m_densitySlider->setAccessibleName(m_model->densityText());
    m_densityHint->setText(m_model->densityHint());
    showSliderValue(m_densitySlider, s.density);
    for (int i = 0; i < m_colorButtons.size(); ++i) {
        const bool selected = ImageWatermarkColors::allCases()[i] == s.color;
        // Colour buttons have a sheet of their own, without a resting border: the selected one
        // gets a 12% accent fill, the others a fully transparent one. It still goes through the
        // comparing helper, so unchanged buttons are not restyled.
        restyleWatermarkChip(
            m_colorButtons[i],
            QStringLiteral("QPushButton { padding: 4px 8px; border-radius: 11px; border: none; background: %1; }"
                           "QPushButton:focus { border: 2px solid %2; }")
                .arg(WidgetStyle::rgba(PhotoToolWidgets::accent(), selected ? 0.12 : 0.0),
                     WidgetStyle::rgba(PhotoToolWidgets::accent())));
    }
    m_opacityText->setText(m_model->opacityText());
    m_opacitySlider->setAccessibleName(m_model->opacityText());
    showSliderValue(m_opacitySlider, s.opacity);
    {
        // The inner braces limit the blocker to this one update; the user's own clicks on the
        // switch reach the model as usual.
        const QSignalBlocker block(m_metadataSwitch);
        m_metadataSwitch->setChecked(s.removesMetadata);
    }
    m_metadataNote->setText(AppLocalization::string(s.removesMetadata ? QStringLiteral("image-watermark.exif.on")
                                                                      : QStringLiteral("image-watermark.exif.off")));

    m_action->setTitleText(m_model->exportTitle());
    m_action->setActionDisabled(s.isProcessing || s.isLoading);
    m_progressRow->setVisible(s.isProcessing);
    m_progressText->setText(m_model->progressText());

    // The card's title follows the metadata switch as it stands now.
    m_resultSlot->present(
        s.resultPaths, m_model->resultTitle(), s.resultInputPath,
        [model = QPointer<ImageWatermarkModel>(m_model)] {
            // The slot keeps this callback for its run-again action. The QPointer turns null once
            // the model is destroyed, so a late call does nothing instead of using a dead object.
            if (model)
                model->exportAll();
        },
        QStringLiteral("image-watermark-result"));
    followError();
}
