#pragma once

#include <QString>

class QWidget;

// The disk tools' question before files go: a warning with a destructive button and Cancel,
// which is the default and what Escape answers. True when the user confirmed.
bool askDiskToolConfirmation(QWidget* owner, const QString& title, const QString& message, const QString& action);
