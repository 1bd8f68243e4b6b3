/*
 * Builds the scroll page, then the column inside its content widget, and adds the hero as the
 * first row, so rows that callers append to the returned column stand below it.
 */
#include "Shared/Components/ToolScreenColumn.h"

#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QVBoxLayout>

ToolScreenColumn ToolScreenColumn::make(QWidget* page, const QString& scrollName, const Hero& hero, int bottomMargin)
{
    ToolScreenColumn made;
    made.content = WidgetStyle::canvasScrollPage(page, scrollName);
    made.column = WidgetStyle::columnLayout(made.content, 20, {20, 20, 20, bottomMargin});
    made.column->addWidget(new ToolScreenHero(hero.title, hero.subtitle, hero.systemImage, hero.category, std::nullopt,
                                              hero.toolID, made.content));
    return made;
}
