/*
 * Shows the chosen photo with its cut lines and tile numbers, and keeps the controls around it in
 * step with GridSliceModel. Data runs in a circle: build() makes the widgets and wires them to the
 * model, a click or toggle changes the model, and render() copies the model's state back into the
 * widgets. No choice is kept in the view itself, so render() can run again at any time. The
 * preview draws from one rectangle, photoRect(), so the photo, its lines and its numbers stay
 * aligned.
 */
#include "Features/Enhancement/Composition/GridSliceView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

// The fixed vertical policy keeps a layout from stretching the preview beyond the height that
// heightForWidth() gives, while its width follows the column.
GridSlicePreview::GridSlicePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grid-slice-preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GridSlicePreview::setPhoto(const QImage& photo)
{
    // render() passes the photo on each pass. The cache key tells shared pixel data apart without
    // comparing pixels, so an unchanged photo costs neither a new layout nor a repaint.
    if (photo.cacheKey() == m_photo.cacheKey())
        return;
    m_photo = photo;
    // The preferred height depends on the photo's proportions, so the layout must ask again; a
    // repaint alone would leave the old height.
    updateGeometry();
    update();
}

void GridSlicePreview::setGrid(int columns, int rows)
{
    // A new grid changes the overlay but not the height, so a repaint is enough here.
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    update();
}

int GridSlicePreview::heightForWidth(int width) const
{
    if (m_photo.isNull())
        return 0;
    // The null check above also keeps this from dividing by zero. At 400 wide, a 1600×900 photo
    // gets 225, while a 4000×3000 photo would get 300 and is held at 260.
    return std::min(maxHeight, int(std::ceil(width * double(m_photo.height()) / m_photo.width())));
}

QRectF GridSlicePreview::photoRect() const
{
    if (m_photo.isNull())
        return {};
    // Once the height is capped, the photo is narrower than the widget. In 400×260, a 4000×3000
    // photo fits as about 346.7×260 and is centred, leaving about 26.7 on each side.
    const QSizeF fitted = QSizeF(m_photo.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF rect(QPointF(0, 0), fitted);
    rect.moveCenter(QRectF(this->rect()).center());
    return rect;
}

void GridSlicePreview::paintEvent(QPaintEvent*)
{
    if (m_photo.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The layer covers the fitted photo, so its cells are where the photo will be cut.
    const QRectF area = photoRect();
    // The photo and the overlay are both kept inside these rounded corners. The same path is
    // stroked again at the end as the outline.
    QPainterPath clip;
    clip.addRoundedRect(area, 16, 16);
    painter.setClipPath(clip);
    painter.drawImage(area, m_photo);
    const GridPreviewGeometry geometry = GridPreviewGeometry::make(area, m_columns, m_rows);
    // A geometry without badges draws no overlay at all, neither frame nor lines; the plain photo
    // and its outline remain.
    if (!geometry.badgeCentres.isEmpty()) {
        painter.setPen(QPen(Qt::white, 1.5));
        // The frame is inset by half of its 1.5 pen, so the whole stroke falls inside the photo
        // and the clip doesn't halve it.
        painter.drawRect(area.adjusted(0.75, 0.75, -0.75, -0.75));
        QPen dashed(QColor(255, 255, 255, 217), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dash lengths in pen widths, so dividing by 1.5 gives dashes and gaps of 4
        // units.
        dashed.setDashPattern({4 / 1.5, 4 / 1.5});
        dashed.setMiterLimit(10);
        painter.setPen(dashed);
        for (const QLineF& line : geometry.cutLines)
            painter.drawLine(line);
        QFont font = AppFont::font(1, QFont::Bold);
        // QFont refuses a pixel size of zero or less, so very small cells still ask for 1.
        font.setPixelSize(std::max(1, int(std::round(geometry.badgeFontSize))));
        painter.setFont(font);
        for (int k = 0; k < geometry.badgeCentres.size(); ++k) {
            QRectF badge(0, 0, 22, 22);
            badge.moveCenter(geometry.badgeCentres[k]);
            // The pen changes twice for each badge: none, so the disc has no rim, then white,
            // because drawText() takes its colour from the pen.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawEllipse(badge);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, QString::number(k + 1));
        }
    }
    // The outline is centred on the photo's edge, so with the clip still on its outer half would
    // be lost.
    painter.setClipping(false);
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.1);
    painter.setPen(QPen(outline, 1));
    // The last badge leaves a translucent black brush set, which would otherwise darken the whole
    // photo here.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
}

GridSliceView::GridSliceView(GridSliceModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("grid-slice-view"), QStringLiteral("多宫格切图"));
}

// Makes the widgets once and leaves what depends on the state, such as visibility, titles and the
// chosen preset, to render().
void GridSliceView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("grid-slice-scroll"),
        {QStringLiteral("多宫格切图"), QStringLiteral("按发布顺序切分社交图片，支持正方形预裁切与切线序号参考。"),
         QStringLiteral("square.grid.3x3"), ToolCategory::Enhancement, GridSliceModel::toolID});
    addPicker(column, QStringLiteral("image-compress.select"), QStringLiteral("原图不会被改动，完全在本机处理"),
              &GridSliceModel::pickPhoto, content);

    // Preview, settings and action button share this parent, so render() shows or hides them
    // together with one call.
    m_loaded = new QWidget(content);
    auto* loaded = WidgetStyle::columnLayout(m_loaded, 20);
    auto* previewSection = new QVBoxLayout;
    previewSection->setSpacing(8);
    QHBoxLayout* head =
        PhotoToolWidgets::previewHead(QStringLiteral("grid"), QStringLiteral("切分参考线与发布顺序"), m_loaded);
    head->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("序号即发圈推荐顺序")),
                                           AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_loaded));
    previewSection->addLayout(head);
    m_preview = new GridSlicePreview(m_loaded);
    previewSection->addWidget(m_preview);
    loaded->addLayout(previewSection);

    QVBoxLayout* settingsColumn = nullptr;
    QWidget* settings =
        PhotoToolWidgets::card(QStringLiteral("grid-slice-settings"), m_loaded, 16, 14, &settingsColumn);
    settingsColumn->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("切分规格")),
                                                     AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                                     AppTheme::ink(), settings));
    auto* presetRow = new QWidget(settings);
    auto* presets = WidgetStyle::rowLayout(presetRow, 8);
    // The buttons are appended in the order of grids(). render() pairs m_presets[i] with
    // grids()[i], so the two orders must stay the same.
    for (int i = 0; i < GridSliceModel::grids().size(); ++i) {
        const GridSliceModel::Preset& preset = GridSliceModel::grids()[i];
        QPushButton* button = PhotoToolWidgets::captionButton(
            preset.label, QStringLiteral("grid-slice-preset-%1").arg(i), QFont::DemiBold, presetRow);
        // The label is copied into the handler, and it is also what render() compares with the
        // state to find the chosen button.
        connect(button, &QPushButton::clicked, this, [this, label = preset.label] { m_model->setGridName(label); });
        m_presets << button;
        presets->addWidget(button);
    }
    presets->addStretch(1);
    settingsColumn->addWidget(WidgetStyle::sidewaysStrip(presetRow, QStringLiteral("grid-slice-presets"), settings));
    m_square = new QCheckBox(AppLocalization::string(QStringLiteral("预先居中裁切为 1:1 正方形")), settings);
    m_square->setObjectName(QStringLiteral("grid-slice-crop-square"));
    connect(m_square, &QCheckBox::toggled, m_model, &GridSliceModel::setCropToSquare);
    settingsColumn->addWidget(m_square);
    QLabel* footnote = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral(
            "针对微信朋友圈、微博或小红书九宫格，开启正方形预裁切可确保各宫格按标准 1:1 输出，防止发布时被社交软件二次变形裁切。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), settings);
    footnote->setWordWrap(true);
    settingsColumn->addWidget(footnote);
    loaded->addWidget(settings);

    addActionButton(
        loaded, QStringLiteral("grid-slice.action"), QStringLiteral("square.grid.3x3"),
        QStringLiteral("grid-slice-action"), [this] { m_model->process(); }, m_loaded);
    column->addWidget(m_loaded);

    m_results = WidgetStyle::namedWidget(QStringLiteral("grid-slice-results"), content);
    auto* results = WidgetStyle::columnLayout(m_results, 8);
    auto* note = new QHBoxLayout;
    note->setSpacing(4);
    note->addWidget(WidgetStyle::symbolLabel(QStringLiteral("info.circle"), 12, AppTheme::mutedInk(), m_results));
    m_resultNote = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_results);
    m_resultNote->setObjectName(QStringLiteral("grid-slice-result-note"));
    m_resultNote->setWordWrap(true);
    note->addWidget(m_resultNote, 1);
    results->addLayout(note);
    addResultSlot(results, ProcessingResultSlot::WhenEmpty::Stays, m_results);
    column->addWidget(m_results);
    // The stretch takes the spare height, so the sections stay at the top when some of them are
    // hidden.
    column->addStretch(1);
}

void GridSliceView::render()
{
    const GridSliceModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(),
                       AppLocalization::string(QStringLiteral("原图不会被改动，完全在本机处理")));
    m_loaded->setVisible(!s.previewImage.isNull());
    m_preview->setPhoto(s.previewImage);
    const auto [columns, rows] = m_model->currentGrid();
    m_preview->setGrid(columns, rows);
    // The chosen preset is found by its label. Text and border share the full colour through %2,
    // and the background uses the same colour at 12 percent opacity.
    for (int i = 0; i < m_presets.size(); ++i) {
        const bool chosen = GridSliceModel::grids()[i].label == s.gridName;
        m_presets[i]->setStyleSheet(
            QStringLiteral("QPushButton { padding: 5px 10px; border-radius: 6px; background: %1;"
                           " color: %2; border: 1px solid %2; }")
                .arg(WidgetStyle::rgba(chosen ? PhotoToolWidgets::accent() : AppTheme::mutedInk(), 0.12),
                     WidgetStyle::rgba(chosen ? PhotoToolWidgets::accent() : AppTheme::mutedInk())));
    }
    if (m_square->isChecked() != s.cropToSquare) {
        // setChecked() emits toggled, which is connected to the model's setCropToSquare().
        // Blocking the signal keeps a render from writing back into the model it is reading.
        const QSignalBlocker blocker(m_square);
        m_square->setChecked(s.cropToSquare);
    }
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isProcessing || s.isLoading);

    m_results->setVisible(!s.outputs.isEmpty());
    m_resultNote->setText(m_model->resultNote());
    // The result slot holds this retry handler, so it carries a guarded pointer: if the model has
    // been destroyed, a retry does nothing.
    m_resultSlot->present(s.outputs, m_model->resultTitle(), std::nullopt, [model = QPointer<GridSliceModel>(m_model)] {
        if (model)
            model->process();
    });
    followError();
}
