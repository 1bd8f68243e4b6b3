#pragma once

#include <QColor>
#include <QMargins>
#include <QIcon>
#include <QString>

class QDialog;
class QFont;
class QLabel;
class QObject;
class QPainter;
class QRect;
class QVariantAnimation;
class QPushButton;
class QLayout;
class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;
class QWidget;

// Small styling helpers the widgets share.
namespace WidgetStyle {
// "rgba(r,g,b,a)" for style sheets: the colour's own alpha times `opacity`, written with up
// to six significant digits (Qt's parser truncates alpha × 255, so fewer digits can lose a step).
QString rgba(const QColor& color, double opacity = 1.0);

// Colours the widget's text through its palette's WindowText role (what a QLabel draws with
// unless it sits inside a widget with another background role, such as a button).
void setTextColor(QWidget* widget, const QColor& color);

// The angle of a busy spinner, 0 to 360 degrees every 0.9 seconds, round and round; the owner
// starts it and repaints as it moves.
QVariantAnimation* spinnerTurn(QObject* parent);

// The track of a bar in `rect`: the muted ink at `alpha`, corners of `radius`. The painter is
// left smooth and without a pen, for the bar's filled part.
void paintBarTrack(QPainter& painter, const QRect& rect, double alpha, double radius);

// Fills `widget`'s background with the canvas colour, through its palette.
void fillWithCanvas(QWidget* widget);

// Lays `page` out as a canvas-coloured page that scrolls vertically and returns the widget its
// content goes into. The colour comes from the palette, not a style sheet, so white texts in
// cards keep theirs. The scroll area takes `scrollName` as its object name when one is given.
QWidget* canvasScrollPage(QWidget* page, const QString& scrollName = QString());

// A plain-text label in `font` and `color`; its colour holds inside a button too.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A label showing the symbol `name` at `side` pixels in `color`, sharp on high-density screens.
QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent);

// The symbol of `side` pixels followed by `gap` transparent pixels: QPushButton puts its icon
// right against the text, and the label wants a little space between them.
QIcon symbolWithGap(const QString& name, int side, int gap, const QColor& color, qreal devicePixelRatio);

// `row` in a transparent scroll area that scrolls sideways without scroll bars and is as tall as
// the row: for rows of chips wider than their screen.
QScrollArea* sidewaysStrip(QWidget* row, const QString& objectName, QWidget* parent);

// A sheet's top bar: `title` (named after the sheet, "-title") centred between equal margins and
// a Done button (named `doneName`) in the window's tint that accepts `sheet`.
QWidget* sheetTopBar(QDialog* sheet, const QString& title, const QString& doneText, const QString& doneName);

// Takes `widget` (may be null) off the screen and its parent at once and deletes it from the event
// loop: a card, row or tile rebuilt from a click of its own button must outlive that click's
// handler.
void discard(QWidget* widget);

// Removes everything in `layout`, nested layouts and their widgets included; the widgets are
// discarded, so a row's own button may clear the row's layout.
void clearLayout(QLayout* layout);

// A vertical box laying out `host` (none: a box to nest in another), its items `spacing` apart,
// with `margins` (none unless given) rather than the style's.
QVBoxLayout* columnLayout(QWidget* host, int spacing, const QMargins& margins = {});

// The same, horizontal.
QHBoxLayout* rowLayout(QWidget* host, int spacing, const QMargins& margins = {});

// A plain widget in `parent` named `objectName`: the host of a section's own layout.
QWidget* namedWidget(const QString& objectName, QWidget* parent);

// A flat button showing only a symbol, named `objectName`, whose accessible name and tool tip
// are the text of `accessibleKey` (the row buttons of list screens: up, down, remove).
QPushButton* iconButton(const QString& symbol, const QColor& color, const QString& accessibleKey,
                        const QString& objectName, QWidget* parent);
} // namespace WidgetStyle
