/*
 * Builds, colours and disposes of parts that several widgets share, as free functions that keep no
 * state between calls. The builders return plain pointers owned by the Qt parent passed in, so
 * with a null parent the caller owns the result. Some lean on others: canvasScrollPage copies the
 * palette that fillWithCanvas sets, sheetTopBar makes its heading with textLabel, and clearLayout
 * hands its widgets to discard.
 */
#include "Shared/Components/WidgetStyle.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

namespace WidgetStyle {

// Opaque white at an opacity of 0.8 gives "rgba(255,255,255,0.8)".
QString rgba(const QColor& color, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Starting from the widget's current palette keeps its other roles.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QVariantAnimation* spinnerTurn(QObject* parent)
{
    auto* turn = new QVariantAnimation(parent);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    // Loops until stopped. The turn is even, 90 degrees every 225 milliseconds, and 360 looks the
    // same as 0, so the restart doesn't show.
    turn->setLoopCount(-1);
    return turn;
}

void paintBarTrack(QPainter& painter, const QRect& rect, double alpha, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = AppTheme::mutedInk();
    // This replaces the ink's own alpha; the two are not multiplied.
    track.setAlphaF(alpha);
    painter.setBrush(track);
    painter.drawRoundedRect(rect, radius, radius);
}

void fillWithCanvas(QWidget* widget)
{
    // A plain child widget doesn't paint its palette's Window colour unless this is on.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, AppTheme::canvas());
    widget->setPalette(palette);
}

QWidget* canvasScrollPage(QWidget* page, const QString& scrollName)
{
    fillWithCanvas(page);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    if (!scrollName.isEmpty())
        scroll->setObjectName(scrollName);
    // The content follows the viewport's width and can grow taller than it, which is what makes
    // the page scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    // Needs the palette fillWithCanvas has just set on the page, so that call has to stay first.
    content->setPalette(page->palette());
    scroll->setWidget(content);
    return content;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    // Inside a button a label would otherwise take the button's text role and colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The pixel ratio is fixed at 2, so the label doesn't depend on the screen it is made for.
    label->setPixmap(QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, 2.0)));
    label->setFixedSize(side, side);
    // Clicks on the symbol reach the parent, such as the button or row it sits in.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QIcon symbolWithGap(const QString& name, int side, int gap, const QColor& color, qreal devicePixelRatio)
{
    // Sized in device pixels: side 16 and gap 6 at a ratio of 2 make 44 by 32. Setting the ratio
    // before painting lets the drawing below use logical pixels, 22 by 16.
    QImage image(QSize(side + gap, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, and the gap is never drawn on.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawImage(QPointF(0, 0), SymbolImage::image(name, QSize(side, side), color, devicePixelRatio));
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    // Without a parent nothing else would delete the widget; deleteLater does.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Rows and tiles are rebuilt from their own buttons' clicks: a widget whose handler is
        // still running must outlive it, so it leaves the screen now and is deleted once control
        // is back in the event loop.
        if (QWidget* widget = item->widget())
            discard(widget);
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // Frees the spacer or the nested layout, emptied just above. A widget is not owned by its
        // layout item, so it lives on until its deferred deletion.
        delete item;
    }
}

QScrollArea* sidewaysStrip(QWidget* row, const QString& objectName, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is read once, here, so the row needs its contents before the call. A hint of 32
    // gives a strip of 36.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns the row's background fill on, so switching it off has to come after it.
    row->setAutoFillBackground(false);
    return scroll;
}

QWidget* sheetTopBar(QDialog* sheet, const QString& title, const QString& doneText, const QString& doneName)
{
    auto* bar = new QWidget(sheet);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 12, 10);
    QLabel* heading = textLabel(title, AppFont::font(15, QFont::DemiBold), AppTheme::ink(), bar);
    // Reads the sheet's object name now: the sheet must be named before its bar is built.
    heading->setObjectName(sheet->objectName() + QStringLiteral("-title"));
    heading->setAlignment(Qt::AlignCenter);
    auto* done = new QPushButton(ButtonText::escaped(doneText), bar);
    done->setObjectName(doneName);
    done->setAccessibleName(doneText);
    done->setFont(AppFont::font(15, QFont::DemiBold));
    done->setFlat(true);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::teal().name()));
    // Enter in the sheet presses Done.
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    // The title stays centred between equal margins.
    auto* balance = new QWidget(bar);
    // Measured after the font and style sheet are set, since both can change the button's width.
    balance->setFixedWidth(done->sizeHint().width());
    layout->addWidget(balance);
    layout->addWidget(heading, 1);
    layout->addWidget(done);
    return bar;
}
QPushButton* iconButton(const QString& symbol, const QColor& color, const QString& accessibleKey,
                        const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(SymbolImage::icon(symbol, color));
    button->setFlat(true);
    button->setAccessibleName(AppLocalization::string(accessibleKey));
    // The tool tip copies the name already localised; changing one later does not change the
    // other.
    button->setToolTip(button->accessibleName());
    return button;
}

QVBoxLayout* columnLayout(QWidget* host, int spacing, const QMargins& margins)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowLayout(QWidget* host, int spacing, const QMargins& margins)
{
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* namedWidget(const QString& objectName, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(objectName);
    return widget;
}

} // namespace WidgetStyle
