/*
 * Collects a handwritten signature by mouse or pen and hands it over as a picture. Pointer events
 * become begin and extend calls on the canvas, which passes them to its SignatureDrawing and
 * repaints everything from that drawing. The dialog around it keeps the index of the chosen ink
 * and pushes the colour into the canvas, where it applies to the strokes that follow. When the
 * dialog finishes, it renders the drawing, emits the picture if there is one, and then closes.
 */
#include "Features/Documents/SignaturePad.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabletEvent>
#include <QWindow>

#include <algorithm>

SignatureCanvas::SignatureCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signature-pad-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("手写签名")));
    // Qt then skips erasing the background, so paintEvent() must cover the whole rectangle, which
    // its white fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMinimumSize(360, 220);
}

void SignatureCanvas::clear()
{
    m_drawing.clear();
    update();
}

// The stroke takes the ink set at this moment, so a later setInk() leaves strokes already drawn in
// their colour.
void SignatureCanvas::beginStroke(const QPointF& point)
{
    m_drawing.beginStroke(point, m_ink);
    update();
}

void SignatureCanvas::extendStroke(const QPointF& point)
{
    m_drawing.extendStroke(point);
    update();
}

void SignatureCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    m_drawing.paint(painter);
}

void SignatureCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        beginStroke(event->position());
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held buttons are asked; moving without the
    // left one down draws nothing.
    if (event->buttons() & Qt::LeftButton)
        extendStroke(event->position());
}

void SignatureCanvas::tabletEvent(QTabletEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
        beginStroke(event->position());
        break;
    case QEvent::TabletMove:
        // A hovering pen also sends moves, with pressure 0; those must not lengthen the stroke.
        if (event->pressure() > 0)
            extendStroke(event->position());
        break;
    default:
        break;
    }
    // Taken here, so no synthesised mouse event draws the stroke twice.
    event->accept();
}

// The order counts: index 0 is the ink chosen at the start, so it has to stay the black a new
// canvas draws with. The names are lookup keys, translated where they are shown.
const QList<SignaturePad::Ink>& SignaturePad::inks()
{
    static const QList<Ink> inks = {{QStringLiteral("经典黑"), QColor(Qt::black)},
                                    {QStringLiteral("商务蓝"), AppTheme::srgb(0.05, 0.25, 0.65)}};
    return inks;
}

SignaturePad::SignaturePad(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("signature-pad"));
    const QString title = AppLocalization::string(QStringLiteral("手写签名"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    resize(560, 420);

    auto* column = WidgetStyle::columnLayout(this, 0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    const auto barButton = [bar](const QString& key, const QString& name, bool bold) {
        const QString text = AppLocalization::string(key);
        auto* button = new QPushButton(ButtonText::escaped(text), bar);
        button->setObjectName(name);
        button->setAccessibleName(text);
        button->setFlat(true);
        button->setFont(AppFont::font(AppFont::kSubheadline, bold ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::teal())));
        return button;
    };
    QPushButton* clear = barButton(QStringLiteral("清除"), QStringLiteral("signature-pad-clear"), false);
    connect(clear, &QPushButton::clicked, this, &SignaturePad::clearDrawing);
    QPushButton* done = barButton(QStringLiteral("完成"), QStringLiteral("signature-pad-done"), true);
    connect(done, &QPushButton::clicked, this, &SignaturePad::finish);
    QLabel* heading =
        WidgetStyle::textLabel(title, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), bar);
    heading->setObjectName(QStringLiteral("signature-pad-title"));
    heading->setAlignment(Qt::AlignCenter);
    barRow->addWidget(clear);
    barRow->addWidget(heading, 1);
    barRow->addWidget(done);
    column->addWidget(bar);

    auto* colours = new QWidget(this);
    colours->setObjectName(QStringLiteral("signature-pad-inks"));
    WidgetStyle::fillWithCanvas(colours);
    auto* colourRow = new QHBoxLayout(colours);
    colourRow->setContentsMargins(16, 8, 16, 8);
    colourRow->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("笔触颜色:")),
                                                AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), colours));
    for (int i = 0; i < inks().size(); ++i) {
        const QString name = AppLocalization::string(inks()[i].name);
        auto* swatch = new QPushButton(ButtonText::escaped(name), colours);
        swatch->setObjectName(QStringLiteral("signature-pad-ink-%1").arg(i));
        swatch->setAccessibleName(name);
        swatch->setFont(AppFont::font(AppFont::kCaption));
        swatch->setIcon(
            WidgetStyle::symbolWithGap(QStringLiteral("circle.fill"), 12, 4, inks()[i].color, devicePixelRatioF()));
        swatch->setCheckable(true);
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(swatch, &QPushButton::clicked, this, [this, i] { chooseInk(i); });
        colourRow->addWidget(swatch);
        m_swatches << swatch;
    }
    colourRow->addStretch(1);
    column->addWidget(colours);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(Qt::black, 0.12)));
    column->addWidget(divider);

    m_canvas = new SignatureCanvas(this);
    column->addWidget(m_canvas, 1);
    renderSwatches();
}

// Sets every swatch again, not just the two that differ. This also restores the checked state of
// the chosen one: the buttons are checkable without being exclusive, so clicking it once more has
// just switched it off.
void SignaturePad::renderSwatches()
{
    for (int i = 0; i < m_swatches.size(); ++i) {
        const bool chosen = i == m_inkIndex;
        m_swatches[i]->setChecked(chosen);
        m_swatches[i]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 11px; padding: 4px 8px; "
                           "background: %1; color: %2; }")
                .arg(chosen ? WidgetStyle::rgba(AppTheme::srgb(0.18, 0.48, 0.96), 0.15) : QStringLiteral("transparent"),
                     WidgetStyle::rgba(AppTheme::ink())));
    }
}

// An index outside the list changes nothing. Otherwise the index, the canvas ink and the swatches
// are updated together, so they keep showing the same choice.
void SignaturePad::chooseInk(int index)
{
    if (index < 0 || index >= inks().size())
        return;
    m_inkIndex = index;
    m_canvas->setInk(inks()[index].color);
    renderSwatches();
}

void SignaturePad::clearDrawing()
{
    m_canvas->clear();
}

// A set scale is used as it is, even below 2. Without one, a screen ratio of 1 gives 2 and a ratio
// of 3 gives 3.
double SignaturePad::renderScale() const
{
    if (m_renderScale)
        return *m_renderScale;
    return std::max(2.0, devicePixelRatioF());
}

// An empty drawing renders to nothing, so no signal is sent, but the dialog is accepted either
// way. The signal goes out before accept(), so receivers have the picture before anyone waiting
// for the dialog's result continues.
void SignaturePad::finish()
{
    if (const std::optional<QImage> image = m_canvas->drawing().render(renderScale()))
        emit signatureFinished(*image);
    accept();
}
