#pragma once

// A detail column of a test's own: what screens push is kept, in order.

#include "Shared/Components/DetailNavigation.h"

#include <QList>
#include <QWidget>

class RecordingColumn : public QWidget, public DetailNavigation {
public:
    void pushScreen(QWidget* screen) override
    {
        screen->setParent(this);
        pushed << screen;
    }
    QList<QWidget*> pushed;
};
