#pragma once

#include <QWidget>

// The page of a screen the program does not have yet: a wrench symbol and the text of
// "common.coming-soon", centred.
class ComingSoonView : public QWidget {
    Q_OBJECT
public:
    explicit ComingSoonView(QWidget* parent = nullptr);
};
