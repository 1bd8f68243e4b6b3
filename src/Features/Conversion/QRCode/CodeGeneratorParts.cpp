/*
 * Builds the two pieces that the generator screens have in common: a scrolling column headed by a
 * hero, and a row of colour segments. Neither function keeps state; a chosen segment is reported
 * only through the callback the caller hands in.
 */
#include "Features/Conversion/QRCode/CodeGeneratorParts.h"

#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

QVBoxLayout* CodeGeneratorParts::pageColumn(QWidget* view, const QString& scrollName, const QString& titleKey,
                                            const QString& subtitleKey, const QString& symbol, const QString& toolId)
{
    QWidget* content = WidgetStyle::canvasScrollPage(view, scrollName);
    QVBoxLayout* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});
    column->addWidget(
        new ToolScreenHero(titleKey, subtitleKey, symbol, ToolCategory::Conversion, std::nullopt, toolId, content));
    return column;
}

// Titles and names are read by the same index and only the title count bounds the loop, so `names`
// needs at least as many entries as `titles`.
QWidget* CodeGeneratorParts::paletteSegments(const QString& objectName, const QString& caption,
                                             const QStringList& titles, const QStringList& names,
                                             const std::function<void(int)>& choose, QList<QPushButton*>& buttons,
                                             QWidget* parent)
{
    QWidget* segments = WidgetStyle::namedWidget(objectName, parent);
    segments->setAccessibleName(caption);
    // The `#objectName` selector confines this background to the track itself; an unqualified rule
    // would cascade to the buttons inside it.
    segments->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                .arg(objectName, WidgetStyle::rgba(AppTheme::mutedInk(), 0.12)));
    QHBoxLayout* row = WidgetStyle::rowLayout(segments, 2, {2, 2, 2, 2});
    QList<QPushButton*> made;
    for (int k = 0; k < titles.size(); ++k) {
        QPushButton* button = ChoiceGroup::segment(titles[k], segments);
        button->setObjectName(names[k]);
        button->setAccessibleName(titles[k]);
        QObject::connect(button, &QPushButton::clicked, button, [choose, k] { choose(k); });
        row->addWidget(button, 1);
        made << button;
    }
    // Appending keeps what the caller's list already holds, while the group below receives only
    // the segments made here.
    buttons << made;
    ChoiceGroup::present(segments, made, caption);
    return segments;
}
