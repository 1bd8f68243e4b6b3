/*
 * Builds the controls for choosing an annotation tool, setting its options and adding, undoing,
 * redoing or clearing layers. Presses and typing go to the model, and render copies the model's
 * state back into the widgets on each stateChanged. The builders create the option pages and store
 * the widgets that render later touches, so they have to run before the first render. The lists of
 * chips and buttons pair each widget with the value it stands for, which is how render finds the
 * current one.
 */
#include "Features/Enhancement/Annotation/AnnotationToolPanel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Opacity of the accent behind the current tool chip and the current zoom chip.
constexpr double kToolChipFill = 0.15;
constexpr double kZoomChipFill = 0.18;

QString annotationFactorText(double value)
{
    // One decimal is kept, so 2 reads "2.0x" and 1.5 reads "1.5x". Values closer than that, such
    // as 1.48 and 1.52, would get the same label.
    return QString::asprintf("%.1fx", value);
}

// The key is the Chinese text itself, looked up here, so callers pass it untranslated.
QLabel* annotationOptionTitle(const QString& key, QWidget* parent)
{
    return WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                  AppTheme::ink(), parent);
}

// A checkable button of one value in a row of them (a lens size, a stroke), spoken as its text.
QPushButton* annotationValueButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AnnotationToolPanel::AnnotationToolPanel(ImageAnnotationModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-tool-panel"));
    auto* layout = WidgetStyle::columnLayout(this, 12);

    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("标注工具")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             this));
    header->addStretch(1);
    // Starts empty; render fills it in from the model's layer count text.
    m_count = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), this);
    m_count->setObjectName(QStringLiteral("annotation-layer-count"));
    header->addWidget(m_count);
    layout->addLayout(header);

    // The chips sit in a widget of their own because the strip below takes one widget as its
    // content.
    auto* chips = new QWidget(this);
    auto* chipRow = WidgetStyle::rowLayout(chips, 8);
    for (const AnnotationTool tool : AnnotationTools::allCases()) {
        QPushButton* chip = AnnotationControlStyle::chip(
            AppLocalization::string(AnnotationTools::titleKey(tool)), AnnotationTools::symbolName(tool),
            QStringLiteral("annotation-tool-") + AnnotationTools::rawValue(tool), kToolChipFill, chips);
        connect(chip, &QPushButton::clicked, this, [this, tool] { m_model->chooseTool(tool); });
        chipRow->addWidget(chip);
        m_chips.append({tool, chip});
    }
    chipRow->addStretch(1);
    layout->addWidget(WidgetStyle::sidewaysStrip(chips, QStringLiteral("annotation-tools"), this));

    // The current tool's options, or none (a hidden row takes no room).
    m_textOptions = buildTextOptions();
    m_magnifierOptions = buildMagnifierOptions();
    m_strokeOptions = buildStrokeOptions();
    layout->addWidget(m_textOptions);
    layout->addWidget(m_magnifierOptions);
    layout->addWidget(m_strokeOptions);
    // The actions row is not kept in a member: it stays visible for every tool, and only some of
    // its buttons change.
    layout->addWidget(buildActions());

    // Connected after all pages are built, since render uses the text field, the option pages and
    // the action buttons without null checks and they are null until their builders have run.
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationToolPanel::render);
    render();
}

QWidget* AnnotationToolPanel::buildTextOptions()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    m_textField = new QLineEdit(page);
    m_textField->setObjectName(QStringLiteral("annotation-text"));
    m_textField->setPlaceholderText(AppLocalization::string(QStringLiteral("输入文字")));
    m_textField->setAccessibleName(m_textField->placeholderText());
    // textEdited fires for the user's edits but not for setText, unlike textChanged, so text
    // written by render is not sent back to the model.
    connect(m_textField, &QLineEdit::textEdited, m_model, &ImageAnnotationModel::setText);
    row->addWidget(m_textField, 1);
    // This label is only the starting one; render switches it between adding and updating.
    m_textButton = AnnotationControlStyle::button(QStringLiteral("添加"), {}, QStringLiteral("annotation-text-submit"),
                                                  true, page);
    connect(m_textButton, &QPushButton::clicked, m_model, &ImageAnnotationModel::submitText);
    row->addWidget(m_textButton);
    return page;
}

// Builds two groups in one page: a row of zoom chips beside their title, and below it a titled row
// of lens sizes. Both lists it fills are read by render.
QWidget* AnnotationToolPanel::buildMagnifierOptions()
{
    auto* page = new QWidget(this);
    auto* column = WidgetStyle::columnLayout(page, 10);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(8);
    zoomRow->addWidget(annotationOptionTitle(QStringLiteral("放大倍率"), page));
    zoomRow->addStretch(1);
    for (const double zoom : ImageAnnotationModel::magnifierZooms()) {
        QPushButton* chip = AnnotationControlStyle::chip(
            annotationFactorText(zoom), {}, QStringLiteral("annotation-zoom-%1").arg(zoom), kZoomChipFill, page);
        // The zoom is captured by value, so each chip keeps its own factor after the loop moves
        // on.
        connect(chip, &QPushButton::clicked, this, [this, zoom] { m_model->chooseMagnifierZoom(zoom); });
        zoomRow->addWidget(chip);
        m_zoomChips.append({zoom, chip});
    }
    column->addLayout(zoomRow);
    column->addWidget(annotationOptionTitle(QStringLiteral("放大镜大小"), page));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(8);
    for (const double radius : ImageAnnotationModel::magnifierRadii()) {
        // The share of the shorter side the lens spans, whole percent.
        const QString label = QStringLiteral("%1%").arg(int(std::trunc(200 * radius)));
        // A radius of 0.125 is labelled 25%, as the lens is two radii wide; 0.1275 gives 25.5 and
        // is cut to 25%. The object name holds the radius itself, as in
        // "annotation-lens-size-0.125".
        QPushButton* button = annotationValueButton(label, QStringLiteral("annotation-lens-size-%1").arg(radius), page);
        connect(button, &QPushButton::clicked, this, [this, radius] { m_model->chooseMagnifierRadius(radius); });
        // Equal stretch factors let the size buttons share the full width of the row.
        sizeRow->addWidget(button, 1);
        m_sizeButtons.append({radius, button});
    }
    column->addLayout(sizeRow);
    return page;
}

// One page serves the arrow, rectangle and highlight tools, which share a single stroke scale in
// the model's state.
QWidget* AnnotationToolPanel::buildStrokeOptions()
{
    auto* page = new QWidget(this);
    auto* row = WidgetStyle::rowLayout(page, 8);
    row->addWidget(annotationOptionTitle(QStringLiteral("线条粗细"), page));
    row->addStretch(1);
    for (const double scale : ImageAnnotationModel::strokeScales()) {
        QPushButton* button =
            annotationValueButton(annotationFactorText(scale), QStringLiteral("annotation-stroke-%1").arg(scale), page);
        connect(button, &QPushButton::clicked, this, [this, scale] { m_model->chooseStrokeScale(scale); });
        row->addWidget(button);
        m_strokeButtons.append({scale, button});
    }
    return page;
}

QWidget* AnnotationToolPanel::buildActions()
{
    auto* actions = new QWidget(this);
    auto* row = WidgetStyle::rowLayout(actions, 12);
    QPushButton* add = AnnotationControlStyle::button(QStringLiteral("添加到中央"), QStringLiteral("plus.circle"),
                                                      QStringLiteral("annotation-add-center"), true, actions);
    // The position is given as fractions, so 0.5 and 0.5 mean the centre whatever the picture's
    // size.
    connect(add, &QPushButton::clicked, this, [this] { m_model->addLayer({0.5, 0.5}); });
    row->addWidget(add);
    // Undo, redo and clear are kept in members because render enables and disables them; the add
    // button stays enabled and needs none.
    m_undo = AnnotationControlStyle::button(QStringLiteral("撤销"), QStringLiteral("arrow.uturn.backward"),
                                            QStringLiteral("annotation-undo"), false, actions);
    connect(m_undo, &QPushButton::clicked, m_model, &ImageAnnotationModel::undo);
    row->addWidget(m_undo);
    m_redo = AnnotationControlStyle::button(QStringLiteral("重做"), QStringLiteral("arrow.uturn.forward"),
                                            QStringLiteral("annotation-redo"), false, actions);
    connect(m_redo, &QPushButton::clicked, m_model, &ImageAnnotationModel::redoLast);
    row->addWidget(m_redo);
    row->addStretch(1);
    m_clear =
        AnnotationControlStyle::symbolButton(QStringLiteral("trash"), AppTheme::systemRed(), QStringLiteral("清空标注"),
                                             QStringLiteral("annotation-clear"), actions);
    connect(m_clear, &QPushButton::clicked, m_model, &ImageAnnotationModel::clearLayers);
    row->addWidget(m_clear);
    return actions;
}

// Brings every changing widget in line with the model's state. It works from the whole state
// instead of tracking what changed, so it can be run at any time once the widgets exist.
void AnnotationToolPanel::render()
{
    const ImageAnnotationModel::State& s = m_model->state();
    m_count->setText(m_model->layerCountText());
    for (const auto& [tool, chip] : std::as_const(m_chips))
        AnnotationControlStyle::setChipCurrent(chip, s.tool == tool, kToolChipFill);
    // The three conditions name different tools, so at most one options page is visible; a tool
    // named in none of them shows no options.
    m_textOptions->setVisible(s.tool == AnnotationTool::Text);
    m_magnifierOptions->setVisible(s.tool == AnnotationTool::Magnifier);
    m_strokeOptions->setVisible(s.tool == AnnotationTool::Arrow || s.tool == AnnotationTool::Rectangle
                                || s.tool == AnnotationTool::Highlight);
    // Only the user's typing reaches the model; its own changes come back here.
    if (m_textField->text() != s.text) {
        // Holds back the field's signals until the end of this block, so listeners do not take the
        // model's text for a new edit.
        const QSignalBlocker blocker(m_textField);
        // setText moves the cursor to the end and drops the field's own undo history. Doing it
        // only when the texts differ keeps the cursor in place while the user types in the middle
        // of a word.
        m_textField->setText(s.text);
    }
    const QString submit =
        AppLocalization::string(m_model->textButtonUpdates() ? QStringLiteral("更新文字") : QStringLiteral("添加"));
    // A button reads "&" as the mark of a shortcut letter, so the visible label is escaped while
    // the accessible name below keeps the plain text.
    m_textButton->setText(ButtonText::escaped(submit));
    m_textButton->setAccessibleName(submit);
    for (const auto& [zoom, chip] : std::as_const(m_zoomChips))
        AnnotationControlStyle::setChipCurrent(chip, s.magnifierZoom == zoom, kZoomChipFill);
    // Exact comparison of doubles works when the state holds the very value a button passed to the
    // model. A radius that equals none of the listed ones leaves every size button unmarked; zooms
    // and strokes behave the same way.
    for (const auto& [radius, button] : std::as_const(m_sizeButtons))
        AnnotationControlStyle::setValueButtonCurrent(button, s.magnifierRadius == radius);
    for (const auto& [scale, button] : std::as_const(m_strokeButtons))
        AnnotationControlStyle::setValueButtonCurrent(button, s.strokeScale == scale);
    // Each button follows its own list: with no layers but a filled undo stack, clear is disabled
    // while undo stays available.
    m_undo->setEnabled(!s.history.undoStack.isEmpty());
    m_redo->setEnabled(!s.history.redoStack.isEmpty());
    m_clear->setEnabled(!s.history.layers.isEmpty());
}
