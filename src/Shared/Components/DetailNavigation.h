#pragma once

class QWidget;

// The detail column as a stack of screens: a screen asks the column it sits in to show a
// further screen on top of it; going back shows the one below again with its state kept.
class DetailNavigation {
public:
    virtual ~DetailNavigation() = default;
    // Takes `screen` and shows it on top.
    virtual void pushScreen(QWidget* screen) = 0;

    // The column `widget` sits in, or null when it sits in none.
    static DetailNavigation* of(QWidget* widget);
    // Pushes `screen` onto the column of `from`; false, with `screen` deleted, when there is none.
    static bool push(QWidget* from, QWidget* screen);
};
