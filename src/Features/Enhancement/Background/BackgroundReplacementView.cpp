/*
 * Lays out the background replacement screen and paints its live preview. build() creates the
 * widgets once, and render() copies the model's state into them, showing the photo step until a
 * cut-out exists and the background controls afterwards. Clicks only call the model; what they
 * change becomes visible through render(). The preview has its own painting code, separate from
 * BackgroundReplacementService, so a change to how backgrounds look has to be made in both places.
 */
#include "Features/Enhancement/Background/BackgroundReplacementView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/TransparencyCheckerboard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace {

QColor replacementAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// The look of the card's bordered buttons ("重选主体", the background photo picker).
void styleBordered(QPushButton* button, const QString& padding)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: %1; border-radius: 8px; border: 1px solid %2;"
                                         " background: %3; color: %4; }")
                              .arg(padding, WidgetStyle::rgba(AppTheme::teal(), 0.5),
                                   WidgetStyle::rgba(AppTheme::teal(), 0.1), WidgetStyle::rgba(AppTheme::teal())));
}

// The small swatch of a style on its chip.
QIcon swatch(BackgroundStyle style, qreal dpr)
{
    constexpr int side = 14;
    // These two styles have no colour of their own to show, so they get a symbol.
    if (style == BackgroundStyle::Photo || style == BackgroundStyle::Transparent)
        return QIcon(QPixmap::fromImage(SymbolImage::image(
            style == BackgroundStyle::Photo ? QStringLiteral("photo.fill") : QStringLiteral("circle.dotted"),
            QSize(side, side), AppTheme::ink(), dpr)));
    // Sized in device pixels, 28 by 28 at a ratio of 2; with the ratio set on the image, the
    // drawing below still counts in units of 14.
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit so that the outline, 1 wide and centred on the edge, spans exactly 0 to
    // 14 and is not cut off.
    const QRectF circle(0.5, 0.5, side - 1, side - 1);
    if (style == BackgroundStyle::Gradient) {
        // These two colours are the swatch's own, so changing the gradient in BackgroundStyles
        // does not change them.
        QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
        gradient.setColorAt(0, QColor(0, 122, 255));
        gradient.setColorAt(1, QColor(50, 173, 230));
        p.setBrush(gradient);
        p.setPen(Qt::NoPen);
    } else {
        p.setBrush(BackgroundStyles::replacementModel(style).first);
        QColor grey(142, 142, 147);
        grey.setAlphaF(0.4f);
        // White alone gets an outline, as it would vanish on the white ground of an unselected
        // chip.
        p.setPen(style == BackgroundStyle::White ? QPen(grey, 1) : QPen(Qt::NoPen));
    }
    p.drawEllipse(circle);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

BackgroundLivePreview::BackgroundLivePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("background-replacement-preview"));
    // Only the width follows the layout, so the box can have any proportions and the pictures are
    // scaled to it at each paint.
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Meant to be called on every render. cacheKey() identifies the image data without reading pixels:
// copies of one QImage share the key, and two null images compare equal. Unchanged content
// therefore costs no repaint.
void BackgroundLivePreview::setContent(const QImage& cutout, BackgroundStyle style, const QImage& backgroundPhoto)
{
    if (cutout.cacheKey() == m_cutout.cacheKey() && style == m_style
        && backgroundPhoto.cacheKey() == m_photo.cacheKey())
        return;
    m_cutout = cutout;
    m_style = style;
    m_photo = backgroundPhoto;
    update();
}

void BackgroundLivePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, 16, 16);
    // Rounds the corners of whatever is painted next, and also cuts off the parts of a background
    // photo that reach beyond the box.
    p.setClipPath(clip);
    switch (m_style) {
    case BackgroundStyle::Gradient: {
        // Top to bottom here; the export runs the same colours corner to corner.
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, BackgroundStyles::gradientStart());
        gradient.setColorAt(1, BackgroundStyles::gradientEnd());
        p.fillRect(box, gradient);
        break;
    }
    case BackgroundStyle::Photo:
        if (!m_photo.isNull()) {
            // Scales the photo until it covers the box: in a 400 by 200 box a 300 by 300 photo
            // becomes 400 by 400 and loses 100 at the top and at the bottom. The export covers the
            // cut-out's own size instead, so it can show a different part of the photo.
            const QSizeF filled = QSizeF(m_photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), m_photo);
        } else {
            // Stands in as long as there is no decoded photo: none picked, one still being
            // decoded, or one that cannot be read.
            QColor grey(142, 142, 147);
            grey.setAlphaF(0.2f);
            p.fillRect(box, grey);
            p.setFont(AppFont::font(AppFont::kCaption));
            p.setPen(AppTheme::mutedInk());
            p.drawText(box, Qt::AlignCenter, AppLocalization::string(QStringLiteral("请选择背景照片")));
        }
        break;
    case BackgroundStyle::Transparent:
        TransparencyCheckerboard::paint(p, box);
        break;
    // Takes the plain colours and uses only the first colour of their replacement; a new style
    // made of anything else needs a case of its own.
    default:
        p.fillRect(box, BackgroundStyles::replacementModel(m_style).first);
        break;
    }
    if (!m_cutout.isNull()) {
        // Here the whole picture must fit: in a 400 by 200 box a 300 by 300 cut-out becomes 200 by
        // 200 and is centred with 100 free on each side.
        const QSizeF fitted = QSizeF(m_cutout.size()).scaled(box.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_cutout);
    }
    // The clip is lifted so that its rounded edge does not eat into the outline.
    p.setClipping(false);
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.1f);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    // Half a unit inwards, a pen of width 1 stays entirely inside the widget.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Passes no model, only the cut-out for the one the screen then makes; without a cut-out the
// screen starts at the photo step.
BackgroundReplacementView::BackgroundReplacementView(std::optional<QString> preloadedCutout, QWidget* parent)
    : PhotoToolView(nullptr, parent, std::move(preloadedCutout))
{
    present(QStringLiteral("background-replacement-view"), QStringLiteral("抠图换背景"));
}

// Passes no cut-out along, because a given model already has its own state.
BackgroundReplacementView::BackgroundReplacementView(BackgroundReplacementModel* model, QWidget* parent)
    : PhotoToolView(model, parent, std::optional<QString>())
{
    present(QStringLiteral("background-replacement-view"), QStringLiteral("抠图换背景"));
}

void BackgroundReplacementView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("background-replacement-scroll"),
        {QStringLiteral("抠图换背景"),
         QStringLiteral("本机识别主体后替换为纯色、渐变或自定义照片背景，实时所见即所得。"),
         QStringLiteral("person.crop.rectangle.fill"), ToolCategory::Enhancement, BackgroundReplacementModel::toolID});

    // Whatever belongs to the step before the cut-out sits in this one widget, so render() can
    // hide the step with a single call.
    m_subject = new QWidget(content);
    auto* subject = WidgetStyle::columnLayout(m_subject, 20);
    addPicker(subject, QStringLiteral("image-compress.select"), QStringLiteral("原图不会被覆盖或上传"),
              &BackgroundReplacementModel::pickPhoto, m_subject, QStringLiteral("background-replacement-picker"));
    // The part that makes sense only with a photo: its preview, the hint and the cut-out button.
    m_loaded = new QWidget(m_subject);
    auto* loaded = WidgetStyle::columnLayout(m_loaded, 12);
    // Starts without a path; render() sets it once a photo is loaded.
    m_input = new TappableImagePreview(QString(), TappableImagePreview::ContentMode::Fit, m_loaded);
    m_input->setObjectName(QStringLiteral("background-replacement-input"));
    m_input->setFixedHeight(240);
    m_input->setCornerRadius(16);
    loaded->addWidget(m_input);
    QLabel* hint =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("主体清晰、人像或物品边缘明确时效果更好。")),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_loaded);
    hint->setWordWrap(true);
    loaded->addWidget(hint);
    m_cutoutAction = PrimaryToolActionButton::named(
        QStringLiteral("background-replacement-cutout-action"), QStringLiteral("background-replacement.start-cutout"),
        QStringLiteral("person.crop.rectangle"), AppTheme::teal(), [this] { m_model->removeBackground(); }, m_loaded);
    loaded->addWidget(m_cutoutAction);
    subject->addWidget(m_loaded);
    column->addWidget(m_subject);

    m_controls = buildControls(content);
    column->addWidget(m_controls);
    // Placed beside the controls and not inside them, so its visibility depends on the result and
    // not on theirs.
    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content,
                  QStringLiteral("background-replacement-result-slot"));
    // Takes up the spare height, so the visible parts stay at the top when others are hidden.
    column->addStretch(1);
}

// Builds the card for the step after the cut-out and fills m_preview, m_styles,
// m_backgroundPicker, m_note and m_export. render() uses these without null checks, so build() has
// to call this before the first render.
QWidget* BackgroundReplacementView::buildControls(QWidget* parent)
{
    auto* controls = WidgetStyle::namedWidget(QStringLiteral("background-replacement-controls"), parent);
    ToolSurface::apply(controls, replacementAccent());
    auto* rows = WidgetStyle::columnLayout(controls, 16, {16, 16, 16, 16});

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(WidgetStyle::symbolLabel(QStringLiteral("sparkles"), 17, replacementAccent(), controls));
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("换底实时预览")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), replacementAccent(),
                                             controls));
    header->addStretch(1);
    auto* reselect =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("重选主体"))), controls);
    reselect->setObjectName(QStringLiteral("background-replacement-reselect"));
    reselect->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    styleBordered(reselect, QStringLiteral("4px 10px"));
    connect(reselect, &QPushButton::clicked, m_model, &BackgroundReplacementModel::reselectSubject);
    header->addWidget(reselect);
    rows->addLayout(header);

    m_preview = new BackgroundLivePreview(controls);
    rows->addWidget(m_preview);

    auto* choice = new QVBoxLayout;
    choice->setSpacing(8);
    choice->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("选择底色/背景")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             controls));
    auto* chipRow = new QWidget(controls);
    auto* chips = WidgetStyle::rowLayout(chipRow, 8);
    // Being exclusive, the group unchecks the old chip when another is checked, both on a click
    // and from render().
    m_styles = new QButtonGroup(chipRow);
    m_styles->setExclusive(true);
    for (int i = 0; i < BackgroundStyles::allCases().size(); ++i) {
        const BackgroundStyle style = BackgroundStyles::allCases()[i];
        auto* chip = new QPushButton(ButtonText::escaped(BackgroundStyles::title(style)), chipRow);
        chip->setObjectName(QStringLiteral("background-replacement-style-%1").arg(i));
        chip->setCheckable(true);
        chip->setIcon(swatch(style, devicePixelRatioF()));
        chip->setIconSize(QSize(14, 14));
        chip->setFont(AppFont::font(AppFont::kSubheadline));
        chip->setCursor(Qt::PointingHandCursor);
        // The id is the style's index in allCases(): the third chip has id 2 and selects
        // allCases()[2]. The click handler and render() both rely on this, so ids and list order
        // must stay in step.
        m_styles->addButton(chip, i);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    // idClicked comes from user clicks and not from setChecked(), so the selection made in
    // render() does not call back into the model. An id outside the list falls back to white. With
    // the model as context, the connection ends when the model is destroyed.
    connect(m_styles, &QButtonGroup::idClicked, m_model,
            [this](int id) { m_model->setStyle(BackgroundStyles::allCases().value(id, BackgroundStyle::White)); });
    ChoiceGroup::present(m_styles, AppLocalization::string(QStringLiteral("选择底色/背景")));
    choice->addWidget(WidgetStyle::sidewaysStrip(chipRow, QStringLiteral("background-replacement-styles"), controls));
    rows->addLayout(choice);

    // Created without text, since the title depends on whether a background photo has been picked
    // and is set in render().
    m_backgroundPicker = new QPushButton(controls);
    m_backgroundPicker->setObjectName(QStringLiteral("background-photo-picker"));
    m_backgroundPicker->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("photo"), 15, 4, AppTheme::teal(), devicePixelRatioF()));
    m_backgroundPicker->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    styleBordered(m_backgroundPicker, QStringLiteral("10px 12px"));
    connect(m_backgroundPicker, &QPushButton::clicked, m_model, &BackgroundReplacementModel::pickBackground);
    rows->addWidget(m_backgroundPicker);

    m_note = EnhancementScreen::renderedLabel(QStringLiteral("background-replacement-note"),
                                              AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), controls,
                                              EnhancementScreen::Lines::Wrapped);
    rows->addWidget(m_note);

    // The title given here is only the first one; render() replaces it with exportTitle(), which
    // changes while a run goes.
    m_export = PrimaryToolActionButton::named(
        QStringLiteral("background-replacement-export"), QStringLiteral("smart-erase.export"),
        QStringLiteral("square.and.arrow.down"), AppTheme::teal(), [this] { m_model->exportResult(); }, controls);
    rows->addWidget(m_export);
    return controls;
}

// Applies the whole state each time instead of tracking what changed. It must therefore give the
// same screen when repeated, and the costlier steps check first whether anything is new.
void BackgroundReplacementView::render()
{
    const BackgroundReplacementModel::State& s = m_model->state();
    const bool hasCutout = s.cutoutPath.has_value();
    m_subject->setVisible(!hasCutout);
    m_picker->setTexts(m_model->pickerTitle(), AppLocalization::string(QStringLiteral("原图不会被覆盖或上传")));
    m_loaded->setVisible(s.inputPath.has_value());
    // The path is compared first so that the same photo is not set again on each state change.
    // Without an input the old path may stay, as m_loaded is hidden then.
    if (s.inputPath && m_input->path() != *s.inputPath)
        m_input->setPath(*s.inputPath);
    m_cutoutAction->setTitleText(m_model->cutoutActionTitle());
    // Loading disables the button as well, since removeBackground() does not check it and would
    // cut out a photo that is about to be replaced.
    m_cutoutAction->setActionDisabled(s.isProcessing || s.isLoading);

    m_controls->setVisible(hasCutout);
    // The controls appear as soon as there is a cut-out path, but the preview waits for the
    // decoded picture and stays hidden if it cannot be read.
    m_preview->setVisible(!s.cutoutPreview.isNull());
    m_preview->setContent(s.cutoutPreview, s.style, s.backgroundPreview);
    // A style missing from the list gives -1, which is no chip's id; button() then returns null
    // and the selection is left alone.
    const int chosen = int(BackgroundStyles::allCases().indexOf(s.style));
    if (QAbstractButton* chip = m_styles->button(chosen); chip && !chip->isChecked())
        chip->setChecked(true);
    // Has to follow the selection above, because the colours are taken from isChecked(). The style
    // sheet replaces the native look of a checked button, so the chosen chip is marked by its tint
    // and a 1.5 px border in place of 1 px.
    for (QAbstractButton* chip : m_styles->buttons()) {
        const bool selected = chip->isChecked();
        chip->setStyleSheet(
            QStringLiteral("QPushButton { padding: 8px 12px; border-radius: 10px; background: %1;"
                           " border: %2px solid %3; color: %4; }")
                .arg(selected ? WidgetStyle::rgba(replacementAccent(), 0.15) : QStringLiteral("white"),
                     selected ? QStringLiteral("1.5") : QStringLiteral("1"),
                     selected ? WidgetStyle::rgba(replacementAccent()) : WidgetStyle::rgba(AppTheme::ink(), 0.12),
                     WidgetStyle::rgba(AppTheme::ink())));
    }
    // Hiding the picker does not drop the photo: backgroundPath stays in the state and is used
    // again when the Photo style comes back.
    m_backgroundPicker->setVisible(s.style == BackgroundStyle::Photo);
    m_backgroundPicker->setText(ButtonText::escaped(m_model->backgroundPickerTitle()));
    m_note->setText(m_model->styleNote());
    m_export->setTitleText(m_model->exportTitle());
    // isExportDisabled() leaves out loading, so it is added here; otherwise an export could start
    // with the old background photo while its successor is being copied.
    m_export->setActionDisabled(m_model->isExportDisabled() || s.isLoading);

    // The retry action is kept by the slot and may be called later, so it holds a QPointer and
    // does nothing once the model is gone. It exports with the style chosen at that moment.
    m_resultSlot->present(s.resultPath.value_or(QString()), m_model->resultTitle(), s.inputPath,
                          [model = QPointer<BackgroundReplacementModel>(m_model)] {
                              if (model)
                                  model->exportResult();
                          });
    followError();
}
