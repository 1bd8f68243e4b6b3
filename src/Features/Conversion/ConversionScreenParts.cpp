/*
 * Builds the small widgets and layouts that screens assemble, and keeps no state between calls.
 * Widgets made here are handed the caller's parent, and the larger pieces are put together from
 * the smaller ones, so a change to a basic label reaches the headings and notes built on it.
 * Translated text is looked up once, when a piece is made.
 */
#include "Features/Conversion/ConversionScreenParts.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ConversionScreenParts {

// The pattern needs a %1 for the index: "mode-%1" with a count of 3 gives mode-0, mode-1 and
// mode-2. A count of zero or less gives an empty list.
QStringList indexedNames(const QString& pattern, qsizetype count)
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names << pattern.arg(i);
    return names;
}

QColor accent()
{
    return AppTheme::accent(ToolCategory::Conversion);
}

// The column is installed as the card's layout, so the card must not have one already. A spacing
// of 0 is applied as given; only an absent value leaves the style's own.
QVBoxLayout* cardColumn(QWidget* card, const QColor& tint, std::optional<int> spacing)
{
    ToolSurface::apply(card, tint);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    if (spacing)
        column->setSpacing(*spacing);
    return column;
}

SegmentedControl* segments(const QString& name, const QString& label, const QStringList& labels,
                           const QStringList& names, std::function<void(int)> chosen, QWidget* parent)
{
    auto* control = new SegmentedControl(name, label, labels, parent, names);
    // The control is also the connection's context, so the callback goes away with it. Whatever
    // the callback captures must stay valid as long as the control can be clicked.
    QObject::connect(control, &SegmentedControl::activated, control, std::move(chosen));
    return control;
}

// The returned row has no parent layout; the caller must add it to one, while its labels already
// have their parent.
QHBoxLayout* symbolHeading(const QString& symbol, int side, const QString& key, const QColor& color, QWidget* parent)
{
    auto* heading = new QHBoxLayout;
    heading->addWidget(WidgetStyle::symbolLabel(symbol, side, color, parent));
    heading->addWidget(headline(key, color, parent), 1);
    return heading;
}

QLabel* headline(const QString& key, const QColor& color, QWidget* parent)
{
    return WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                  color, parent);
}

QLabel* fileNameLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(name, font, color, parent);
    // Without this, Qt's automatic detection could read a file name such as "<b>a</b>.png" as
    // markup and hide part of it.
    label->setTextFormat(Qt::PlainText);
    // Ignored drops the text's width from the layout's reckoning, so the label takes the room it
    // is given.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QPushButton* removeFileButton(const QString& name, QWidget* parent)
{
    auto* remove = new QPushButton(parent);
    remove->setObjectName(name);
    remove->setFlat(true);
    QColor muted = AppTheme::mutedInk();
    // Scales the ink's own alpha instead of replacing it: an alpha of 0.5 would become 0.3.
    muted.setAlphaF(muted.alphaF() * 0.6);
    remove->setIcon(SymbolImage::icon(QStringLiteral("xmark.circle.fill"), muted));
    // The button shows only an icon, so a screen reader depends on this name.
    remove->setAccessibleName(AppLocalization::string(QStringLiteral("移除文件")));
    return remove;
}

QProgressBar* progressBar(const QColor& accent, const QString& accessibleKey, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // Callers scale a fraction to whole steps of a thousandth: 0.375 done is the value 375.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    bar->setAccessibleName(AppLocalization::string(accessibleKey));
    // The track is the accent at 15 % opacity under a chunk in the full accent; a radius of 3 is
    // half the bar's greatest height of 6.
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px}"
                                      "QProgressBar::chunk{background:%2;border-radius:3px}")
                           .arg(WidgetStyle::rgba(accent, 0.15), WidgetStyle::rgba(accent)));
    return bar;
}

QLabel* namedLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel({}, font, color, parent);
    label->setObjectName(name);
    return label;
}

QLabel* wrappedNote(const QString& name, const QColor& color, QWidget* parent)
{
    QLabel* note = namedLabel(name, AppFont::font(AppFont::kFootnote), color, parent);
    note->setWordWrap(true);
    return note;
}

ProgressLine progressLine(const QString& name, QWidget* parent)
{
    ProgressLine line;
    line.row = WidgetStyle::namedWidget(name, parent);
    auto* layout = new QHBoxLayout(line.row);
    layout->setContentsMargins(0, 0, 0, 0);
    line.text =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), line.row);
    // The name derives from the row's, so a row named "job" has a text named "job-text".
    line.text->setObjectName(name + QStringLiteral("-text"));
    layout->addWidget(line.text);
    // The stretch takes the spare width, keeping the text at the start of the row and the button
    // at its end.
    layout->addStretch(1);
    line.cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), line.row);
    // Each line's button gets this same name, so look it up within its row when a screen holds
    // several.
    line.cancel->setObjectName(QStringLiteral("common.cancel"));
    layout->addWidget(line.cancel);
    return line;
}

} // namespace ConversionScreenParts
