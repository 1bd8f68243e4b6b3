/*
 * Builds the erase panel: the drawing surface, the tool buttons with their hint, the brush slider
 * and the history buttons. The fields hold the state, and render() copies them into the widgets,
 * so code that changes a field the surface depends on calls render() afterwards. Edits to the mask
 * by strokes, undo, redo and clear go through editMask(), which also tells listeners; setState()
 * brings state in from outside and emits none of the panel's signals. Slider moves take a shorter
 * path, updating the preview and emitting the new width.
 */
#include "Features/Enhancement/SmartErase/SmartEraseCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Core/Models/StateField.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// One tool button. `title` is the translation key and also the button's object name, `symbol`
// names its icon, and `hint` is the key of the text shown while the tool is chosen.
struct EraseToolRow {
    SmartEraseTool tool;
    const char16_t* title;
    const char* symbol;
    const char16_t* hint;
};

// The order here is the order on screen. The constructor makes a button per row and render() finds
// it again by its tool, so a tool may appear only once.
const EraseToolRow eraseToolRows[] = {
    {SmartEraseTool::brush, u"涂抹", "paintbrush.pointed", u"单指涂抹，双指移动和缩放；彩色区域会被消除。"},
    {SmartEraseTool::eraser, u"擦除选区", "eraser", u"单指擦除彩色选区，不会擦掉原图；双指移动和缩放。"},
    {SmartEraseTool::move, u"移动", "hand.draw", u"拖动照片查看细节，双指捏合缩放。"},
};

// The surface (which clips itself to rounded corners) with a faint outline around it.
class EraseSurfaceFrame : public QWidget {
public:
    explicit EraseSurfaceFrame(QWidget* inner, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        // The one pixel margin keeps the inner widget off the outline, which would otherwise be
        // covered by it.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(inner);
        setFixedHeight(360);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = AppTheme::ink();
        line.setAlphaF(0.12f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        // Moving the edges in by half a pixel centres the 1 pixel pen on whole pixels: at a width
        // of 300 the line runs from 0.5 to 299.5 and is not cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The brush size as a circle of the stroke's on-screen size.
class EraseBrushPreview : public QWidget {
public:
    // Takes a function rather than a number, so each repaint reads the current width and a change
    // needs no more than update().
    explicit EraseBrushPreview(std::function<double()> width, QWidget* parent)
        : QWidget(parent), m_width(std::move(width))
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::teal(), 2));
        const double d = SmartEraseCanvas::previewDiameter(m_width());
        painter.drawEllipse(QRectF(rect()).center(), d / 2, d / 2);
    }

private:
    std::function<double()> m_width;
};

int brushSliderSteps(double width)
{
    // Rounds instead of cutting off, since the division may land just under a whole number: 6.9999
    // gives step 7, where a plain cast would give 6.
    return int(std::lround(width / SmartEraseCanvas::brushWidthStep));
}

} // namespace

SmartEraseCanvas::SmartEraseCanvas(QWidget* parent) : QWidget(parent)
{
    auto* column = WidgetStyle::columnLayout(this, 12);

    m_surface = new SmartEraseSurface(this);
    // A stroke handed over by the surface becomes part of the mask through editMask(), so it is
    // drawn and reported like the other edits.
    m_surface->setStrokeHandler(
        [this](const SmartEraseStroke& stroke) { editMask([&](SmartEraseMask& m) { m.commit(stroke); }); });
    column->addWidget(new EraseSurfaceFrame(m_surface, this));

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    m_tools = new QButtonGroup(this);
    for (const EraseToolRow& row : eraseToolRows) {
        const QString key = QString::fromUtf16(row.title);
        auto* button = new QPushButton(AppLocalization::string(key), this);
        button->setObjectName(key);
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
        button->setProperty("symbol", QString::fromLatin1(row.symbol));
        // The tool's number serves as the button's id: idClicked casts it back to a tool, and
        // render() looks the button up by it.
        m_tools->addButton(button, int(row.tool));
        tools->addWidget(button, 1);
    }
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int id) { setTool(SmartEraseTool(id)); });
    column->addLayout(tools);

    m_hint = EnhancementScreen::renderedLabel(QStringLiteral("smart-erase-hint"), AppFont::font(AppFont::kCaption),
                                              AppTheme::mutedInk(), this, EnhancementScreen::Lines::Wrapped);
    column->addWidget(m_hint);

    auto* size = new QHBoxLayout;
    size->setSpacing(12);
    m_preview = new EraseBrushPreview([this] { return m_brushWidth; }, this);
    size->addWidget(m_preview);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(L10N_VERBATIM("智能消除笔刷")); // an identifier, never shown
    m_slider->setAccessibleName(AppLocalization::string(QStringLiteral("笔刷大小")));
    // The slider counts whole brush steps, not widths. The range is set before valueChanged is
    // connected, so a value moved by it is not taken for the user's choice.
    m_slider->setRange(brushSliderSteps(minimumBrushWidth), brushSliderSteps(maximumBrushWidth));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(2);
    m_slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }")
                                .arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(m_slider, &QSlider::valueChanged, this, [this](int steps) {
        const double width = steps * brushWidthStep;
        // A width that equals the current one apart from rounding noise is not reported again.
        if (std::abs(width - m_brushWidth) < 1e-9)
            return;
        m_brushWidth = width;
        m_preview->update();
        // The surface is not told here; it gets the new width with the next render(), for example
        // through setState().
        emit brushWidthChanged(width);
    });
    size->addWidget(m_slider, 1);
    column->addLayout(size);

    auto* history = new QHBoxLayout;
    m_undo = historyButton(QStringLiteral("撤销"), QStringLiteral("撤销"), QStringLiteral("arrow.uturn.backward"));
    connect(m_undo, &QToolButton::clicked, this, [this] { editMask([](SmartEraseMask& m) { m.undo(); }); });
    m_redo = historyButton(QStringLiteral("重做"), QStringLiteral("重做"), QStringLiteral("arrow.uturn.forward"));
    connect(m_redo, &QToolButton::clicked, this, [this] { editMask([](SmartEraseMask& m) { m.redo(); }); });
    m_reset = historyButton(QStringLiteral("复位"), QStringLiteral("复位"),
                            QStringLiteral("arrow.up.left.and.arrow.down.right"));
    connect(m_reset, &QToolButton::clicked, this, [this] {
        // Reset leaves mask, tool and brush alone. It only raises a counter that render() passes
        // to the surface, so a repeated click also hands over a new value.
        ++m_resetID;
        render();
    });
    m_clear = historyButton(QStringLiteral("清空蒙版"), QStringLiteral("清空"), QStringLiteral("trash"));
    connect(m_clear, &QToolButton::clicked, this, [this] { editMask([](SmartEraseMask& m) { m.clear(); }); });
    history->addWidget(m_undo);
    history->addWidget(m_redo);
    history->addStretch(1);
    history->addWidget(m_reset);
    history->addWidget(m_clear);
    column->addLayout(history);
    // Comes last because render() uses the buttons, slider, hint and surface made above without
    // testing for null.
    render();
}

// `titleKey` names the button for lookup and for screen readers, while `shownKey` is the text
// under the icon; the clear button uses a shorter one there.
QToolButton* SmartEraseCanvas::historyButton(const QString& titleKey, const QString& shownKey, const QString& symbol)
{
    auto* button = new QToolButton(this);
    button->setObjectName(titleKey);
    button->setAccessibleName(AppLocalization::string(titleKey));
    button->setText(AppLocalization::string(shownKey));
    button->setIcon(SymbolImage::icon(symbol, AppTheme::ink()));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFont(AppFont::font(AppFont::kCaption2));
    button->setMinimumSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

double SmartEraseCanvas::previewDiameter(double brushWidth)
{
    // A width of 0.1 gives 18 pixels. A width of 0.01 would give 1.8 and is raised to 4, so the
    // circle stays visible.
    return std::max(brushWidth * 180, 4.0);
}

void SmartEraseCanvas::setState(const QImage& image, quint64 photoID, const SmartEraseMask& mask, double brushWidth)
{
    // With an unchanged id the tool and the reset counter are kept, so handing in a new mask or
    // width does not throw the user out of the chosen tool.
    if (photoID != m_photoID) {
        // A new photo is a new canvas: brush chosen, view fitted afresh.
        m_photoID = photoID;
        m_tool = SmartEraseTool::brush;
        m_resetID = 0;
    }
    m_image = image;
    m_mask = mask;
    m_brushWidth = brushWidth;
    render();
}

void SmartEraseCanvas::setTool(SmartEraseTool tool)
{
    if (StateField::assign(m_tool, tool))
        render();
}

void SmartEraseCanvas::editMask(const std::function<void(SmartEraseMask&)>& edit)
{
    // The edit works on a local copy, and that copy is what the signal carries. A listener may
    // therefore call setState() and replace m_mask without changing the mask that later listeners
    // receive. The signal comes last, when the widgets already show the new mask.
    SmartEraseMask mask = m_mask;
    edit(mask);
    m_mask = mask;
    render();
    emit maskChanged(mask);
}

void SmartEraseCanvas::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Enabling or disabling the panel also reaches its children, so their own states and icons are
    // applied again from the fields. render() enables only child widgets, so it does not bring
    // this event back here.
    if (event->type() == QEvent::EnabledChange)
        render();
}

void SmartEraseCanvas::render()
{
    for (const EraseToolRow& row : eraseToolRows) {
        auto* button = qobject_cast<QPushButton*>(m_tools->button(int(row.tool)));
        const bool chosen = row.tool == m_tool;
        const QSignalBlocker block(button);
        // The group is exclusive, so checking the chosen button unchecks the previous one,
        // whichever row comes first.
        button->setChecked(chosen);
        const QColor colour = chosen ? AppTheme::teal() : AppTheme::mutedInk();
        button->setIcon(SymbolImage::icon(button->property("symbol").toString(), colour));
        QColor background = AppTheme::teal();
        // Buttons that are not chosen get a fully transparent background.
        background.setAlphaF(chosen ? 0.16f : 0.0f);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; }")
                .arg(WidgetStyle::rgba(colour), WidgetStyle::rgba(background)));
        if (chosen)
            m_hint->setText(AppLocalization::string(QString::fromUtf16(row.hint)));
    }
    {
        // Without the block, a width between two steps would be rounded by the slider, come back
        // through valueChanged and overwrite m_brushWidth. This way the slider shows the nearest
        // step and the exact width is kept.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(brushSliderSteps(m_brushWidth));
    }
    // Moving the photo uses no brush, so its size cannot be changed then.
    m_slider->setEnabled(m_tool != SmartEraseTool::move);
    m_preview->update();
    // Undo and clear need at least one stroke on the mask, redo at least one that was undone.
    m_undo->setEnabled(!m_mask.strokes.isEmpty());
    m_redo->setEnabled(!m_mask.undoneStrokes.isEmpty());
    m_clear->setEnabled(!m_mask.strokes.isEmpty());
    // The surface gets the full state each time, not just what changed.
    m_surface->configure(m_image, m_photoID, m_mask.strokes, m_brushWidth, m_tool, m_resetID);
}
