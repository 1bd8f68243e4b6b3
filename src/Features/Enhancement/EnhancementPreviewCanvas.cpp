/*
 * Draws the enhancement preview and turns mouse and pinch input into calls on the canvas model,
 * which owns zoom, pan and compare state. Painting and geometry read that state back, so the
 * widget itself keeps only what it needs to follow one mouse press. render() brings the two
 * overlay buttons in line with the model and schedules a repaint; the constructor calls it once,
 * and after later model changes it has to be called from outside. A left press starts a timer for
 * comparing, and movement decides whether it also becomes a pan.
 */
#include "Features/Enhancement/EnhancementPreviewCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/ImageEnhancementModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QFontMetrics>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {
using CanvasModel = EnhancementPreviewCanvasModel;

QColor enhanceCanvasIndigo()
{
    return QColor(88, 86, 214);
}

// The colours are written into a Qt style sheet as %1 for the fill and %2 for the border, with %3
// as the padding. A stroke opacity of 0 hides the border but keeps its pixel of space.
QString enhanceCapsuleStyle(const QColor& fill, double fillOpacity, const QColor& stroke, double strokeOpacity,
                            const QString& padding)
{
    return QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; border-radius: 12px;"
                          " padding: %3; font-weight: 700; }")
        .arg(WidgetStyle::rgba(fill, fillOpacity), WidgetStyle::rgba(stroke, strokeOpacity), padding);
}
} // namespace

EnhancementPreviewCanvas::EnhancementPreviewCanvas(ImageEnhancementModel* model, QWidget* parent)
    : PinchZoomCanvas(true, parent), m_model(model), m_zoomChip(new QPushButton(this)), m_badge(new QPushButton(this)),
      m_pressTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("image-enhance-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("实时调色工作台")));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMinimumHeight(160);

    m_zoomChip->setObjectName(QStringLiteral("image-enhance-zoom-reset"));
    m_zoomChip->setFont(AppFont::font(AppFont::kCaption2, QFont::Bold));
    m_zoomChip->setCursor(Qt::PointingHandCursor);
    m_zoomChip->setIcon(SymbolImage::icon(QStringLiteral("arrow.down.right.and.arrow.up.left"), Qt::white));
    m_zoomChip->setStyleSheet(enhanceCapsuleStyle(Qt::black, 0.65, Qt::black, 0, QStringLiteral("5px 8px")));
    // The model is the context object, so the connection ends when either the button or the model
    // is destroyed.
    connect(m_zoomChip, &QPushButton::clicked, m_model, [this] { m_model->canvas()->resetZoom(); });

    m_badge->setObjectName(QStringLiteral("image-enhance-compare-badge"));
    m_badge->setFont(AppFont::font(AppFont::kCaption2, QFont::Bold));
    m_badge->setCursor(Qt::PointingHandCursor);
    // The touch-down shows the source at once; only the release tells a tap from a hold.
    connect(m_badge, &QPushButton::pressed, m_model, [this] { m_model->canvas()->badgeTouchBegan(); });
    connect(m_badge, &QPushButton::released, m_model, [this] { m_model->canvas()->badgeTouchEnded(); });

    // Single shot: each press starts it afresh, and endCanvasPress() stops it, so a press released
    // before the interval never compares.
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(CanvasModel::pressMinimumMilliseconds);
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        if (!m_mouseDown)
            return;
        // Set even when the model ignores the press because the picture is zoomed; the matching
        // end call is then ignored there as well.
        m_pressComparing = true;
        m_model->canvas()->canvasPressChanged(true);
    });
    render();
}

QRectF EnhancementPreviewCanvas::imageRect() const
{
    // Fits the picture into the widget, scales it about the widget's centre and then shifts it by
    // the pan, which is in widget pixels and not multiplied by the zoom. In a 400 x 300 widget a
    // 4000 x 2000 picture fits as 400 x 200; at zoom 2 with a pan of (30, 0) it is 800 x 400 with
    // its top left at (-170, -50).
    const QImage image = m_model->displayedImage();
    if (image.isNull())
        return {};
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const CanvasModel::State& c = m_model->canvas()->state();
    fitted *= c.zoomScale;
    const QPointF centre = QRectF(rect()).center() + QPointF(c.panOffset.width(), c.panOffset.height());
    return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

// Returns either no lines or exactly two, which paintEvent() relies on. The order of the checks is
// the priority: without adjustments the card says there is no difference, even when the compare is
// locked.
QStringList EnhancementPreviewCanvas::compareCardLines() const
{
    const CanvasModel::State& c = m_model->canvas()->state();
    if (!m_model->canvas()->isComparing())
        return {};
    if (!m_model->hasAdjustments())
        return {AppLocalization::string(QStringLiteral("当前画面即为原图")),
                AppLocalization::string(QStringLiteral("尚未调节任何参数，画面暂无差异"))};
    if (c.isCompareLocked)
        return {AppLocalization::string(QStringLiteral("已锁定原图对比")),
                AppLocalization::string(QStringLiteral("轻点右上角按钮恢复增强效果"))};
    return {AppLocalization::string(QStringLiteral("正在对比原图")),
            AppLocalization::string(QStringLiteral("松开手指恢复增强效果"))};
}

void EnhancementPreviewCanvas::render()
{
    const CanvasModel* canvas = m_model->canvas();
    const CanvasModel::State& c = canvas->state();
    m_zoomChip->setVisible(canvas->isZoomed());
    const QString chipText = AppLocalization::format(QStringLiteral("复位 %lld%%"), {qlonglong(canvas->zoomPercent())});
    // The text is compared first so that previews at an unchanged zoom leave the button alone.
    if (m_zoomChip->text() != chipText) {
        m_zoomChip->setText(chipText);
        m_zoomChip->setAccessibleName(chipText);
    }

    // Restyling a button is slow: only when its look changes, not on every preview.
    const int look = c.isCompareLocked ? 2 : c.isPressingToCompare ? 1 : 0;
    // A lock outranks a press in the look. m_badgeLook starts at -1, which matches no look, so the
    // first call always styles the badge.
    if (look == m_badgeLook) {
        // Still needed with an unchanged badge: the chip's text may have a new width, and the
        // picture, zoom or pan may have changed.
        placeOverlays();
        update();
        return;
    }
    m_badgeLook = look;
    QString symbol = QStringLiteral("eye");
    QString text = QStringLiteral("按住对比原图");
    QString style = enhanceCapsuleStyle(Qt::black, 0.65, Qt::white, 0.15, QStringLiteral("6px 10px"));
    if (c.isCompareLocked) {
        symbol = QStringLiteral("lock.fill");
        text = QStringLiteral("锁定原图");
        style = enhanceCapsuleStyle(enhanceCanvasIndigo(), 1, Qt::white, 0.4, QStringLiteral("6px 10px"));
    } else if (c.isPressingToCompare) {
        symbol = QStringLiteral("arrow.uturn.backward.circle.fill");
        text = QStringLiteral("原图");
        style = enhanceCapsuleStyle(AppTheme::teal(), 1, Qt::white, 0.4, QStringLiteral("6px 10px"));
    }
    m_badge->setText(AppLocalization::string(text));
    m_badge->setAccessibleName(AppLocalization::string(text));
    m_badge->setIcon(SymbolImage::icon(symbol, Qt::white));
    m_badge->setStyleSheet(style);
    placeOverlays();
    update();
}

void EnhancementPreviewCanvas::placeOverlays()
{
    // Sizes come first because the badge is aligned by its right edge: in a 400 px wide canvas a
    // 120 px badge goes to x = 270.
    for (QPushButton* button : {m_zoomChip, m_badge})
        button->resize(button->sizeHint());
    m_zoomChip->move(10, 10);
    m_badge->move(width() - 10 - m_badge->width(), 10);
}

void EnhancementPreviewCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Paints from back to front: dark frame, picture, corner cover, outline, compare card. The cover
// must follow the picture, and the outline must follow the cover, or its curved parts would be
// painted over.
void EnhancementPreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    // The half-pixel inset puts the 1 px outline, drawn along this same path, on whole pixels
    // instead of letting it straddle two.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    painter.fillPath(frame, QColor::fromRgbF(0, 0, 0, 0.88f));
    const QImage image = m_model->displayedImage();
    if (!image.isNull()) {
        // A rectangular clip keeps the scaled drawing on its fast path (a rounded clip path
        // costs several times the drawing); the rounded corners are then painted over in the
        // page's colour.
        painter.save();
        painter.setClipRect(rect());
        const QRectF target = imageRect();
        // The half-size copy where it is enough for the pixels drawn: scaling the whole base
        // down on every preview would cost the GUI thread several times as much.
        painter.drawImage(target,
                          m_model->displayedImage(std::max(target.width(), target.height()) * devicePixelRatioF()));
        painter.restore();
        QPainterPath corners;
        corners.addRect(QRectF(rect()));
        // What remains is the area outside the rounded frame, which hides the picture's square
        // corners.
        corners = corners.subtracted(frame);
        painter.fillPath(corners, AppTheme::canvas());
    }
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.12f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(frame);

    const QStringList lines = compareCardLines();
    if (lines.size() != 2)
        return;
    const bool locked = m_model->canvas()->state().isCompareLocked;
    const QFont titleFont = AppFont::font(AppFont::kCaption2, QFont::Bold);
    const QFont subtitleFont = AppFont::font(9);
    const QFont symbolFont = AppFont::font(AppFont::kCaption, QFont::Bold);
    const QFontMetrics titleMetrics(titleFont), subtitleMetrics(subtitleFont);
    const int symbolSide = QFontMetrics(symbolFont).height();
    const int textWidth =
        std::max(titleMetrics.horizontalAdvance(lines[0]), subtitleMetrics.horizontalAdvance(lines[1]));
    const int textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    // From left to right: 14 padding, symbol, 8 gap, text, 14 padding. A 14 px symbol with 100 px
    // of text gives a width of 150. The drawing positions below repeat these numbers, so they must
    // change together.
    const QSizeF card(14 + symbolSide + 8 + textWidth + 14, 7 + textHeight + 7);
    const QRectF cardRect(QPointF((width() - card.width()) / 2, height() - 10 - card.height()), card);
    QPainterPath capsule;
    capsule.addRoundedRect(cardRect, card.height() / 2, card.height() / 2);
    painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 1));
    painter.drawPath(capsule);
    const QImage symbol = SymbolImage::image(locked ? QStringLiteral("lock.fill") : QStringLiteral("eye.fill"),
                                             QSize(symbolSide, symbolSide),
                                             locked ? QColor(Qt::yellow) : AppTheme::teal(), devicePixelRatioF());
    painter.drawImage(QRectF(cardRect.left() + 14, cardRect.center().y() - symbolSide / 2.0, symbolSide, symbolSide),
                      symbol);
    const double textLeft = cardRect.left() + 14 + symbolSide + 8;
    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    // drawText() takes the baseline at this point, hence the ascent added to the top of the line.
    painter.drawText(QPointF(textLeft, cardRect.top() + 7 + titleMetrics.ascent()), lines[0]);
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
    painter.drawText(QPointF(textLeft, cardRect.top() + 7 + titleMetrics.height() + 2 + subtitleMetrics.ascent()),
                     lines[1]);
}

void EnhancementPreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Whether this press pans or compares is still open; the flags are cleared so nothing carries
    // over from an earlier press.
    m_mouseDown = true;
    m_panning = false;
    m_pressComparing = false;
    m_pressOrigin = event->position();
    m_pressTimer->start();
}

void EnhancementPreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mouseDown)
        return;
    // Measured from where the press began, not from the last move, because the model adds the
    // whole translation to the offset left by the previous drag.
    const QPointF delta = event->position() - m_pressOrigin;
    const double distance = QLineF(QPointF(), delta).length();
    // The press to compare gives way once the pointer has wandered off.
    if (distance > CanvasModel::pressMaximumDistance)
        endCanvasPress();
    // A move of (6, 8) is 10 px long and starts the pan, which then lasts until release even if
    // the pointer returns. Between 10 and 30 px a pan and a compare can both be under way here,
    // but the model takes pans only while zoomed and presses only while not zoomed.
    if (!m_panning && distance >= CanvasModel::panMinimumDistance)
        m_panning = true;
    if (m_panning)
        m_model->canvas()->panChanged(QSizeF(delta.x(), delta.y()));
}

// Can be called repeatedly: the end of a compare is reported only if its start was, and the timer
// stays off until the next press.
void EnhancementPreviewCanvas::endCanvasPress()
{
    m_pressTimer->stop();
    if (m_pressComparing) {
        m_pressComparing = false;
        m_model->canvas()->canvasPressChanged(false);
    }
}

void EnhancementPreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that follows a double click also comes through here, since the double click has
    // already cleared m_mouseDown.
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return QWidget::mouseReleaseEvent(event);
    m_mouseDown = false;
    endCanvasPress();
    if (m_panning) {
        m_panning = false;
        m_model->canvas()->panEnded();
    }
}

void EnhancementPreviewCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends this event in place of a second press. With the flag cleared, moving before the
    // button is let go does not pan the newly zoomed picture.
    m_mouseDown = false;
    endCanvasPress();
    m_model->canvas()->doubleTap();
}

double EnhancementPreviewCanvas::shownZoom() const
{
    return m_model->canvas()->state().zoomScale;
}

void EnhancementPreviewCanvas::pinchChanged(double factor)
{
    m_model->canvas()->pinchChanged(factor);
}

void EnhancementPreviewCanvas::pinchEnded()
{
    m_model->canvas()->pinchEnded();
}
