#pragma once

#include "Shared/Components/PrimaryToolActionButton.h"

// The blue primary button of document screens; its action presents the screen's own file
// importer.
class DocumentImportActionButton : public PrimaryToolActionButton {
    Q_OBJECT
public:
    DocumentImportActionButton(const QString& title, const QString& systemImage, std::function<void()> action = {},
                               QWidget* parent = nullptr);

    static QColor blue();
};
