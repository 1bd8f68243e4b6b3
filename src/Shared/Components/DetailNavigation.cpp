/*
 * Finds the screen stack a widget sits in by climbing its parents, and hands new screens to it.
 */
#include "Shared/Components/DetailNavigation.h"

#include <QWidget>

DetailNavigation* DetailNavigation::of(QWidget* widget)
{
    // The search starts at the widget itself, so a column passed in finds itself.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* navigation = dynamic_cast<DetailNavigation*>(w))
            return navigation;
    return nullptr;
}

bool DetailNavigation::push(QWidget* from, QWidget* screen)
{
    if (!screen)
        return false;
    DetailNavigation* navigation = of(from);
    if (!navigation) {
        // push() takes over `screen` in either case, so the caller must not use the pointer after
        // a false result.
        delete screen;
        return false;
    }
    navigation->pushScreen(screen);
    return true;
}
