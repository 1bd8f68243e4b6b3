/*
 * Builds the redaction screen's widgets and fills them from the model's state. Input goes one way:
 * buttons, style segments, check boxes and canvas drags call the model and leave the result to it.
 * The way back is render(), which reads the whole state and sets texts, visibility and check
 * marks, with renderRows() keeping the list in step. build() must come before render(), since
 * render() uses the widgets it stores. Detection in a handed-in picture waits for the show event.
 */
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Features/Enhancement/Privacy/RedactionCanvas.h"
#include "Shared/Components/JunkActivitySpinner.h"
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
#include <QPushButton>

namespace {

// Takes a localisation key and looks it up here, so callers must not pass text that is already
// translated. The object name stays the same in every language.
QPushButton* redactionButton(const QString& key, const QString& objectName, QWidget* parent)
{
    return PhotoToolWidgets::spokenButton(AppLocalization::string(key), objectName, parent);
}

} // namespace

// Hands the base a path and no model; build() and showEvent() rely on m_model being set by the
// time they run.
PrivacyRedactionView::PrivacyRedactionView(const QString& inputPath, QWidget* parent)
    : PhotoToolView(nullptr, parent, inputPath)
{
    present(QStringLiteral("privacy-redaction-view"), QStringLiteral("截图隐私打码"));
}

// The path is empty because a model made by the caller already carries its own input.
PrivacyRedactionView::PrivacyRedactionView(PrivacyRedactionModel* model, QWidget* parent)
    : PhotoToolView(model, parent, QString())
{
    present(QStringLiteral("privacy-redaction-view"), QStringLiteral("截图隐私打码"));
}

// Qt sends this at each showing, not just the first, so appear() has to bear repeated calls; it
// detects only while the picture has no boxes.
void PrivacyRedactionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

// The order of the addWidget() calls is the order on screen from top to bottom. Parts that depend
// on the state are kept in members, and render() decides whether they are visible.
void PrivacyRedactionView::build()
{
    const auto [content, column] =
        ToolScreenColumn::make(this, QStringLiteral("privacy-redaction-scroll"),
                               {QStringLiteral("截图隐私打码"),
                                QStringLiteral("自动识别敏感文字、号码与人脸，支持马赛克、高斯模糊与黑色遮盖条。"),
                                QStringLiteral("eye.slash"), ToolCategory::Enhancement, PrivacyRedactionModel::toolID});
    content->setObjectName(QStringLiteral("privacy-redaction-content"));
    addPicker(column, QStringLiteral("选择截图"), QStringLiteral("不会上传截图，也不会修改原图，全部在本地安全处理"),
              &PrivacyRedactionModel::pickPhoto, content, QStringLiteral("privacy-redaction-picker"));
    // The flag is passed as a pointer to member, so it can be read from the state when a drop
    // happens instead of being fixed now.
    takeDrops(&PrivacyRedactionModel::State::isExporting);

    // One parent for everything that needs an input, so render() hides it all with a single call.
    // The picker and the result slot belong to `content` and are not hidden with it.
    m_editing = WidgetStyle::namedWidget(QStringLiteral("privacy-redaction-editing"), content);
    auto* editing = WidgetStyle::columnLayout(m_editing, 20);
    m_canvasSection = buildCanvasSection(m_editing);
    editing->addWidget(m_canvasSection);
    editing->addWidget(buildStyleCard(m_editing));

    m_detectingRow = PhotoToolWidgets::surfaceCard(QStringLiteral("privacy-redaction-detecting"), m_editing);
    auto* detecting = WidgetStyle::rowLayout(m_detectingRow, 10, QMargins(14, 14, 14, 14));
    detecting->addWidget(new JunkActivitySpinner(16, PhotoToolWidgets::accent(), m_detectingRow));
    QLabel* detectingText = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("正在智能识别敏感信息（手机号/身份证/卡号/人脸）…")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_detectingRow);
    detectingText->setWordWrap(true);
    // The stretch gives the label the width left beside the spinner, within which it wraps.
    detecting->addWidget(detectingText, 1);
    editing->addWidget(m_detectingRow);

    m_textNotice = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral(
                                              "未安装文字识别语言数据，本次只查找了人脸和二维码/条码，没有查找文字。")),
                                          AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), m_editing);
    m_textNotice->setObjectName(QStringLiteral("privacy-redaction-text-notice"));
    m_textNotice->setWordWrap(true);
    editing->addWidget(m_textNotice);

    editing->addWidget(buildListCard(m_editing));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* add =
        redactionButton(QStringLiteral("手动添加打码框"), QStringLiteral("privacy-redaction-add"), m_editing);
    add->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("plus.rectangle.on.rectangle"), 14, 4, AppTheme::ink(),
                                            devicePixelRatioF()));
    // The model is the receiver, so the connection ends with it; the signal's checked argument is
    // dropped because the slot takes none.
    connect(add, &QPushButton::clicked, m_model, &PrivacyRedactionModel::addManualArea);
    buttons->addWidget(add);
    m_selectAll = redactionButton(QStringLiteral("全选"), QStringLiteral("privacy-redaction-select-all"), m_editing);
    connect(m_selectAll, &QPushButton::clicked, m_model, &PrivacyRedactionModel::confirmAll);
    buttons->addWidget(m_selectAll);
    m_clearSelection =
        redactionButton(QStringLiteral("清空选择"), QStringLiteral("privacy-redaction-clear"), m_editing);
    connect(m_clearSelection, &QPushButton::clicked, m_model, &PrivacyRedactionModel::clearSelection);
    buttons->addWidget(m_clearSelection);
    // Takes up the spare width, so the three buttons stay together at the leading edge.
    buttons->addStretch(1);
    editing->addLayout(buttons);

    addActionButton(
        editing, QStringLiteral("导出打码图片"), QStringLiteral("eye.slash"),
        QStringLiteral("privacy-redaction-export"), [this] { m_model->exportImage(); }, m_editing);
    m_exportHint = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("请至少勾选一个打码区域，或手动添加打码框后再导出。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_editing);
    m_exportHint->setObjectName(QStringLiteral("privacy-redaction-export-hint"));
    m_exportHint->setWordWrap(true);
    editing->addWidget(m_exportHint);
    column->addWidget(m_editing);

    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Stays, content);
    column->addStretch(1);
}

// Returns the whole section for the caller to place and keeps m_canvas, which render() feeds with
// the picture and the boxes.
QWidget* PrivacyRedactionView::buildCanvasSection(QWidget* parent)
{
    const PhotoToolWidgets::PreviewSection section = PhotoToolWidgets::previewSection(
        QStringLiteral("privacy-redaction-canvas-section"), QStringLiteral("eye.slash.fill"),
        QStringLiteral("打码实时预览（拖动圆点调节大小，拖动方框调整位置）"), parent);
    // The title holds the drag instructions and can be long, so it wraps and gets the head's spare
    // width.
    section.title->setWordWrap(true);
    section.head->setStretchFactor(section.title, 1);
    m_canvas = new RedactionCanvas(section.widget);
    m_canvas->setAccessibleName(section.title->text());
    // The canvas size travels with the pointer because the model needs both to reach normalised
    // coordinates: (175, 50) on a 350 × 200 canvas stands for (0.5, 0.25). The view does no box
    // arithmetic itself.
    m_canvas->setDragHandler(
        [this](const QUuid& id, RedactionCanvas::Part part, const QPointF& pointer, const QSizeF& size) {
            // Dragging the outline moves the box; a drag on another part resizes it.
            if (part == RedactionCanvas::Part::outline)
                m_model->move(id, pointer, size);
            else
                m_model->resize(id, pointer, size);
        });
    section.column->addWidget(m_canvas);
    return section.widget;
}

// A style's index in allCases() is its button id. The click handler turns the id back into a style
// and render() finds the button by the same index, so all three must use the same list in the same
// order.
QWidget* PrivacyRedactionView::buildStyleCard(QWidget* parent)
{
    QWidget* styleCard = PhotoToolWidgets::surfaceCard(QStringLiteral("privacy-redaction-style"), parent);
    auto* column = WidgetStyle::columnLayout(styleCard, 8, QMargins(14, 14, 14, 14));
    column->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("遮盖样式")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             styleCard));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the others.
    m_styleGroup = new QButtonGroup(styleCard);
    const QList<RedactionStyle>& styles = RedactionStyles::allCases();
    for (int i = 0; i < styles.size(); ++i) {
        // The raw value doubles as the localisation key, so changing it also changes which label
        // is looked up.
        auto* segment = new QPushButton(AppLocalization::string(RedactionStyles::rawValue(styles[i])), styleCard);
        segment->setObjectName(QStringLiteral("privacy-redaction-style-%1").arg(i));
        segment->setAccessibleName(segment->text());
        // The segment's own name tells only the style; the description adds what is being chosen,
        // for screen readers.
        segment->setAccessibleDescription(AppLocalization::string(QStringLiteral("遮盖样式")));
        segment->setCheckable(true);
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: rgba(118,118,128,0.12); border: none; padding: 6px 10px; }"
                           "QPushButton:checked { background: white; font-weight: 600; border-radius: 6px; }"
                           "QPushButton:focus { border: 2px solid %1; border-radius: 6px; }")
                .arg(WidgetStyle::rgba(PhotoToolWidgets::accent())));
        m_styleGroup->addButton(segment, i);
        segments->addWidget(segment, 1);
    }
    // idClicked follows clicks and not setChecked(), so render() can check a segment without
    // calling setStyle() again. value() returns a default for an id out of range instead of
    // failing.
    connect(m_styleGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setStyle(RedactionStyles::allCases().value(id)); });
    column->addLayout(segments);
    return styleCard;
}

// Title and count start empty because they depend on the candidates; render() fills them.
QWidget* PrivacyRedactionView::buildListCard(QWidget* parent)
{
    QWidget* listCard = PhotoToolWidgets::surfaceCard(QStringLiteral("privacy-redaction-list"), parent);
    auto* column = WidgetStyle::columnLayout(listCard, 10, QMargins(16, 16, 16, 16));
    auto* header = new QHBoxLayout;
    m_listTitle =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), listCard);
    m_listTitle->setObjectName(QStringLiteral("privacy-redaction-list-title"));
    m_listTitle->setWordWrap(true);
    header->addWidget(m_listTitle, 1);
    m_listCount = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), listCard);
    m_listCount->setObjectName(QStringLiteral("privacy-redaction-list-count"));
    header->addWidget(m_listCount);
    column->addLayout(header);
    // The rows get a layout of their own, so renderRows() can clear them without touching the
    // header. Its parent widget also becomes the parent of the check boxes.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    return listCard;
}

// With three boxes, ticking the second leaves ids and kinds equal, so only check marks are set;
// adding a manual box makes it four against three, and the rows are rebuilt. Rebuilding on a tick
// could destroy the check box whose signal is still being handled, and would lose the keyboard
// focus.
void PrivacyRedactionView::renderRows()
{
    const QList<RedactionCandidate>& candidates = m_model->state().candidates;
    // Rows are made anew only when boxes come or go; a toggle or a drag keeps them.
    bool same = candidates.size() == m_shownRows.size();
    // `same` also guards the index: when the sizes differ the loop does not start, so m_shownRows
    // is not read past its end.
    for (qsizetype i = 0; same && i < candidates.size(); ++i)
        same = candidates[i].id == m_shownRows[i].id && candidates[i].kind == m_shownRows[i].kind;
    if (!same) {
        WidgetStyle::clearLayout(m_rows);
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const RedactionCandidate& candidate = candidates[i];
            auto* toggle = new QCheckBox(RedactionKinds::title(candidate.kind), m_rows->parentWidget());
            // Named by position, so after a rebuild the same name can belong to another box. The
            // handler below goes by id instead.
            toggle->setObjectName(QStringLiteral("privacy-redaction-row-%1").arg(i));
            toggle->setAccessibleName(toggle->text());
            toggle->setIcon(WidgetStyle::symbolWithGap(RedactionKinds::symbolName(candidate.kind), 16, 4,
                                                       AppTheme::ink(), devicePixelRatioF()));
            // The id is captured by value, because the reference to the candidate would not
            // outlive a change of the list.
            connect(toggle, &QCheckBox::toggled, this,
                    [this, id = candidate.id](bool on) { m_model->setConfirmed(id, on); });
            m_rows->addWidget(toggle);
        }
    }
    // Stored on every pass, so the next comparison is with the list the present rows stand for.
    m_shownRows = candidates;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // The layout holds exactly one check box per candidate, in the same order, so the index
        // fits both.
        auto* toggle = qobject_cast<QCheckBox*>(m_rows->itemAt(int(i))->widget());
        // Without the block, setChecked() would emit toggled and send the model's own value back
        // to it through setConfirmed().
        const QSignalBlocker block(toggle);
        toggle->setChecked(candidates[i].isConfirmed);
    }
}

// Reads only the model and can be repeated at will: a widget's earlier look does not affect the
// outcome.
void PrivacyRedactionView::render()
{
    const PrivacyRedactionModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(),
                       AppLocalization::string(QStringLiteral("不会上传截图，也不会修改原图，全部在本地安全处理")));
    m_picker->setEnabled(!s.isExporting);

    m_editing->setVisible(!s.inputPath.isEmpty());
    // A path alone does not mean a readable picture, so the canvas waits for `display` while the
    // rest of the editing area follows the path.
    m_canvasSection->setVisible(!s.display.isNull());
    m_canvas->setImage(s.covered.isNull() ? s.display : s.covered);
    // The boxes are passed apart from the image, so they can follow a drag while the covered
    // picture is still being rendered.
    m_canvas->setCandidates(s.candidates);
    // The style must be listed in allCases(); for another one indexOf() gives -1, and the group
    // has no such button.
    m_styleGroup->button(int(RedactionStyles::allCases().indexOf(s.style)))->setChecked(true);
    m_detectingRow->setVisible(s.isDetecting);
    // textSearched speaks of the last detection, so the notice stays hidden while a new one is
    // running.
    m_textNotice->setVisible(!s.isDetecting && !s.textSearched);
    m_listTitle->setText(m_model->listTitle());
    m_listCount->setText(m_model->selectedCountText());
    renderRows();
    m_selectAll->setVisible(!s.candidates.isEmpty());
    m_clearSelection->setVisible(!s.candidates.isEmpty());
    // Export button and hint take turns: with no confirmed box, the hint tells the user what to do
    // where the button would be.
    const bool anyConfirmed = m_model->confirmedCount() > 0;
    m_action->setVisible(anyConfirmed);
    m_action->setTitleText(m_model->exportTitle());
    // During an export or a load the button stays in place but cannot be pressed, so the layout
    // does not jump.
    m_action->setActionDisabled(s.isExporting || s.isLoading);
    m_exportHint->setVisible(!anyConfirmed);

    // Passed on at every render, with or without a result. The run-again callback holds the model
    // through a QPointer, so it does nothing if it is called after the model is gone.
    m_resultSlot->present(
        s.resultPath, QStringLiteral("打码图片已生成"), s.inputPath,
        [model = QPointer<PrivacyRedactionModel>(m_model)] {
            if (model)
                model->exportImage();
        },
        QStringLiteral("privacy-redaction-result"));
    followError();
}
