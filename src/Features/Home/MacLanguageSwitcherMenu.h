#pragma once

#include <QToolButton>

// The globe menu that shows and switches the interface language ("app.language").
class MacLanguageSwitcherMenu : public QToolButton {
    Q_OBJECT
public:
    explicit MacLanguageSwitcherMenu(QWidget* parent = nullptr);

private:
    void rebuild();
};
