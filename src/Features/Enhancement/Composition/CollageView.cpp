/*
 * Builds the collage screen's widgets and keeps them in step with the model. Input travels one
 * way: sliders, segments and buttons call setters and actions on the model, and render() copies
 * the model's state back into the widgets. build() has to run before render(), which uses the
 * widget pointers it sets. render() also decides when rebuildStrip() must remake the order cells,
 * by comparing the state's input paths with the list last shown. The settings live in the model,
 * so no widget here is the source of truth for them.
 */
#include "Features/Enhancement/Composition/CollageView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

#include <algorithm>

namespace {

// A picture fitted into the widget, in a rounded outline; `maxHeight` caps the height taken.
class CollagePreviewPicture : public QWidget {
public:
    CollagePreviewPicture(int maxHeight, double radius, QWidget* parent)
        : QWidget(parent), m_maxHeight(maxHeight), m_radius(radius)
    {
        // The vertical policy is Fixed so that a layout gives the widget exactly the height worked
        // out for its width and never stretches it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A new picture may have another aspect ratio, so the layout is told to ask for the height
    // again; update() alone would repaint inside the old height.
    void setPicture(const QImage& picture)
    {
        m_picture = picture;
        updateGeometry();
        update();
    }
    // The size policy above does not carry the height-for-width flag, so this override is what
    // makes layouts call heightForWidth().
    bool hasHeightForWidth() const override { return true; }
    // Scales the picture's height to the given width, up to the cap. A 1200×800 picture at width
    // 300 takes 200; a square one at width 400 would take 400 and is held to a cap of 280. Without
    // a picture the height is 0, which also keeps the division away from a zero width.
    int heightForWidth(int width) const override
    {
        if (m_picture.isNull())
            return 0;
        return std::min(m_maxHeight, int(width * double(m_picture.height()) / m_picture.width()));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        // Once the height cap applies, the widget is wider than the picture, so the picture is
        // fitted and centred rather than stretched. A square picture in a 400×280 widget becomes
        // 280×280 and starts at x = 60.
        QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(QRectF(rect()).center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(target, m_radius, m_radius);
        painter.setClipPath(clip);
        painter.drawImage(target, m_picture);
        // The outline is stroked along the clip path itself, so with the clip still on, the half
        // of the line lying outside the path would be cut away.
        painter.setClipping(false);
        QColor outline = AppTheme::ink();
        outline.setAlphaF(0.1);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(clip);
    }

private:
    QImage m_picture;
    int m_maxHeight;
    double m_radius;
};

// A card of the screen under its heading, the localised `titleKey`; `layout` gets its column.
QWidget* collageSection(const QString& name, const QString& titleKey, QWidget* parent, QVBoxLayout** layout)
{
    // The card comes first because this call sets *layout, which the heading is then added to. The
    // heading is therefore the first row, and whatever the caller adds falls below it.
    QWidget* card = PhotoToolWidgets::card(name, parent, 16, 12, layout);
    (*layout)->addWidget(WidgetStyle::textLabel(AppLocalization::string(titleKey),
                                                AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                                card));
    return card;
}

// A slider counting whole steps from 0 to `steps`. QSlider holds only integers, so the unit of a
// step is left to the code that connects it; both sliders here use 2 per step.
QSlider* collageSlider(const QString& name, int steps, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, steps);
    return slider;
}

} // namespace

CollageView::CollageView(CollageModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("collage-view"), QStringLiteral("tool.collage.title"));
}

// Creates the widgets in the order they appear down the column. Labels made with empty text, the
// preview picture and the strip's cells get their content later, from render(). Each slider has
// its range set before its signal is connected, so building the screen sends no slider value to
// the model.
void CollageView::build()
{
    const auto [content, column] =
        ToolScreenColumn::make(this, QStringLiteral("collage-scroll"),
                               {QStringLiteral("tool.collage.title"), QStringLiteral("collage.hero.subtitle"),
                                QStringLiteral("square.grid.2x2"), ToolCategory::Enhancement, CollageModel::toolID});
    addPicker(column, QStringLiteral("collage.select"), QString(), &CollageModel::pickPhotos, content);
    m_pickerNotice = PhotoToolWidgets::pickerNotice(QStringLiteral("collage-picker-notice"), content);
    column->addWidget(m_pickerNotice);
    m_feedback = new MediaImportFeedbackBanner({}, content);
    column->addWidget(m_feedback);

    // The live preview.
    m_live = WidgetStyle::namedWidget(QStringLiteral("collage-live"), content);
    auto* live = WidgetStyle::columnLayout(m_live, 8);
    QHBoxLayout* liveHead =
        PhotoToolWidgets::previewHead(QStringLiteral("sparkles"), L10N_KEY("collage.live.title"), m_live);
    m_templateTitle = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_live);
    m_templateTitle->setObjectName(QStringLiteral("collage-template-title"));
    liveHead->addWidget(m_templateTitle);
    live->addLayout(liveHead);
    // render() casts m_preview back to CollagePreviewPicture without a check, so this member must
    // hold that class and no other.
    m_preview = new CollagePreviewPicture(280, 18, m_live);
    m_preview->setObjectName(QStringLiteral("collage-live-preview"));
    live->addWidget(m_preview);
    column->addWidget(m_live);

    // The order strip.
    QVBoxLayout* strip = nullptr;
    m_strip = collageSection(QStringLiteral("collage-reorder"), L10N_KEY("collage.reorder.title"), content, &strip);
    // The row starts empty; rebuildStrip() fills it and then sets the height of the scroll area
    // around it.
    auto* cells = new QWidget(m_strip);
    m_stripCells = WidgetStyle::rowLayout(cells, 10);
    m_stripScroll = WidgetStyle::sidewaysStrip(cells, QStringLiteral("collage-reorder-strip"), m_strip);
    strip->addWidget(m_stripScroll);
    column->addWidget(m_strip);

    // The options.
    QVBoxLayout* controls = nullptr;
    m_controls =
        collageSection(QStringLiteral("collage-controls"), L10N_KEY("collage.template.section"), content, &controls);
    // The titles follow the order of allCases(), so a segment's index is also its template's
    // position there. The handler below and setCurrentIndex() in render() both rely on that match;
    // sorting or filtering the titles alone would select the wrong template.
    QStringList titles;
    for (CollageTemplate t : CollageTemplates::allCases())
        titles << CollageTemplates::title(t);
    m_templates =
        new SegmentedControl(QStringLiteral("collage-template"),
                             AppLocalization::string(QStringLiteral("collage.template.picker")), titles, m_controls);
    connect(m_templates, &SegmentedControl::activated, this,
            [this](int i) { m_model->setTemplate(CollageTemplates::allCases().value(i)); });
    controls->addWidget(m_templates);
    m_spacingLabel = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_controls);
    controls->addWidget(m_spacingLabel);
    m_spacingSlider = collageSlider(QStringLiteral("collage-spacing"), 20, m_controls);
    // One step is 2 units of spacing: step 10 sends 20, and the last step, 20, sends 40. render()
    // divides by the same 2, so the two must change together.
    connect(m_spacingSlider, &QSlider::valueChanged, this, [this](int step) { m_model->setSpacing(step * 2.0); });
    controls->addWidget(m_spacingSlider);
    m_cornerLabel = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_controls);
    controls->addWidget(m_cornerLabel);
    m_cornerSlider = collageSlider(QStringLiteral("collage-corner-radius"), 18, m_controls);
    // The same scale of 2 per step as the spacing, so the 18 steps reach a radius of 36.
    connect(m_cornerSlider, &QSlider::valueChanged, this, [this](int step) { m_model->setCornerRadius(step * 2.0); });
    controls->addWidget(m_cornerSlider);
    m_hint = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_controls);
    m_hint->setObjectName(QStringLiteral("collage-hint"));
    m_hint->setWordWrap(true);
    controls->addWidget(m_hint);
    column->addWidget(m_controls);

    // This calls the model's render(), which starts the export, not the view's own render(), which
    // only refreshes the widgets.
    addActionButton(
        column, QStringLiteral("collage.action"), QStringLiteral("square.grid.2x2"), QStringLiteral("collage-action"),
        [this] { m_model->render(); }, content);

    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content);
    // The stretch takes up spare height, so the cards stay together at the top when some of them
    // are hidden.
    column->addStretch(1);
}

// Throws away the cells and makes one per preview. The buttons capture their index by value, so a
// cell is right only for the order it was built for; a changed order has to come back through
// here.
void CollageView::rebuildStrip()
{
    const CollageModel::State& s = m_model->state();
    WidgetStyle::clearLayout(m_stripCells);
    const int n = int(s.previews.size());
    for (int i = 0; i < n; ++i) {
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("collage-cell-%1").arg(i));
        auto* cellColumn = WidgetStyle::columnLayout(cell, 4);
        // The thumbnail fills its square; the badge gives the position.
        QImage thumb = s.previews[i].scaled(116, 116, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Scaling by expanding leaves one side at 116 and the other at least as long, so the
        // surplus is cut equally from both ends. A 300×200 preview becomes 174×116 and is copied
        // from x = 29.
        thumb = thumb.copy((thumb.width() - 116) / 2, (thumb.height() - 116) / 2, 116, 116);
        QImage tile(116, 116, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the tile's pixel ratio is changed and the
            // tile is turned into a pixmap.
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, 116, 116), 16, 16);
            painter.setClipPath(clip);
            painter.drawImage(0, 0, thumb);
            painter.setClipping(false);
            // The badge is black at 60% (153 of 255), 32 pixels across and 4 from the top and
            // right edges. It is filled without a pen, so the pen has to be set again before the
            // number is drawn.
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(80, 4, 32, 32));
            painter.setPen(Qt::white);
            QFont font = AppFont::font(20, QFont::Bold);
            painter.setFont(font);
            painter.drawText(QRectF(80, 4, 32, 32), Qt::AlignCenter, QString::number(i + 1));
        }
        // Set only after painting, since the painter would otherwise scale the coordinates above
        // by two. The 116 pixels now show at 58 units, the label's fixed size, and stay sharp on
        // dense screens.
        tile.setDevicePixelRatio(2);
        auto* picture = new QLabel(cell);
        picture->setObjectName(QStringLiteral("collage-cell-thumbnail-%1").arg(i));
        picture->setPixmap(QPixmap::fromImage(tile));
        picture->setFixedSize(58, 58);
        cellColumn->addWidget(picture);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        // The first cell gets no left button and the last no right one, so a single photo has
        // neither. The stretch between them keeps the right button at the right edge even when the
        // left one is absent.
        if (i > 0) {
            QPushButton* front =
                WidgetStyle::iconButton(QStringLiteral("chevron.left"), PhotoToolWidgets::accent(),
                                        QStringLiteral("上移"), QStringLiteral("collage-move-front-%1").arg(i), cell);
            connect(front, &QPushButton::clicked, this, [this, i] { m_model->moveToFront(i); });
            buttons->addWidget(front);
        }
        buttons->addStretch(1);
        if (i + 1 < n) {
            QPushButton* back =
                WidgetStyle::iconButton(QStringLiteral("chevron.right"), PhotoToolWidgets::accent(),
                                        QStringLiteral("下移"), QStringLiteral("collage-move-back-%1").arg(i), cell);
            connect(back, &QPushButton::clicked, this, [this, i] { m_model->moveToBack(i); });
            buttons->addWidget(back);
        }
        cellColumn->addLayout(buttons);
        m_stripCells->addWidget(cell);
        // A cell added to a shown strip stays hidden until a queued show; the height below must count it.
        cell->show();
    }
    m_stripCells->addStretch(1);
    // The strip is as tall as its cells, which exist only now.
    m_stripScroll->setFixedHeight(m_stripScroll->widget()->sizeHint().height() + 4);
}

// Copies the whole state into the widgets on each call, whatever has changed, so each step must be
// harmless to repeat.
void CollageView::render()
{
    const CollageModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(), m_model->pickerSubtitle());
    m_picker->setEnabled(!s.isLoading);
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));
    m_feedback->setFeedback(s.importFeedback.value_or(MediaImportFeedback{}));

    const bool loaded = !s.inputPaths.isEmpty();
    m_live->setVisible(loaded);
    m_strip->setVisible(loaded);
    m_controls->setVisible(loaded);
    m_action->setVisible(loaded);
    m_templateTitle->setText(CollageTemplates::title(s.canvas));
    static_cast<CollagePreviewPicture*>(m_preview)->setPicture(s.liveCollage);
    // Dragging a slider changes the state but not the paths, so the thumbnails are not scaled
    // again for it. The cells follow the paths alone: previews replaced under unchanged paths
    // would not show. Both lists start empty, so nothing is built before the first photo.
    if (m_shownStrip != s.inputPaths) {
        m_shownStrip = s.inputPaths;
        rebuildStrip();
    }
    m_templates->setCurrentIndex(int(CollageTemplates::allCases().indexOf(s.canvas)));
    m_spacingLabel->setText(AppLocalization::format(QStringLiteral("collage.spacing.format"), {qlonglong(s.spacing)}));
    m_cornerLabel->setText(
        AppLocalization::format(QStringLiteral("collage.corner-radius.format"), {qlonglong(s.cornerRadius)}));
    // The sliders are named by what their labels say, values included.
    m_spacingSlider->setAccessibleName(m_spacingLabel->text());
    m_cornerSlider->setAccessibleName(m_cornerLabel->text());
    // Signals are blocked because setValue() would call the model's setter again with a rounded
    // value. A spacing of 7 gives step 3, which valueChanged would send back as 6.
    for (auto [slider, value] : {std::pair{m_spacingSlider, s.spacing}, std::pair{m_cornerSlider, s.cornerRadius}}) {
        if (slider->value() != int(value / 2)) {
            const QSignalBlocker blocker(slider);
            slider->setValue(int(value / 2));
        }
    }
    m_hint->setText(AppLocalization::string(s.canvas == CollageTemplate::Poster ? QStringLiteral("collage.hint.poster")
                                                                                : QStringLiteral("collage.hint.grid")));
    m_action->setTitle(s.isProcessing ? QStringLiteral("collage.processing") : QStringLiteral("collage.action"));
    // The button stays visible but disabled during an export or an import, so neither can be
    // overlapped by a new export from here.
    m_action->setActionDisabled(s.isProcessing || s.isLoading);

    // No result is passed as an empty path, the case for which the slot was made to hide. The
    // retry callback holds the model through a QPointer, which turns null once the model is
    // destroyed, so a late call does nothing.
    m_resultSlot->present(s.resultPath.value_or(QString()), QStringLiteral("collage.result-title"), std::nullopt,
                          [model = QPointer<CollageModel>(m_model)] {
                              if (model)
                                  model->render();
                          });
    followError();
}
