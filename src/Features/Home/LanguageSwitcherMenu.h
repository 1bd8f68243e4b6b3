#pragma once

#include <QToolButton>

// The globe menu that shows and switches the interface language ("app.language").
class LanguageSwitcherMenu : public QToolButton {
    Q_OBJECT
public:
    explicit LanguageSwitcherMenu(QWidget* parent = nullptr);

private:
    void rebuild();
};
