#pragma once

#include <QString>

#include <functional>

class QWidget;

// The disk tools' folder question: the chosen folder, or empty when the user cancelled.
using DiskToolFolderPicker = std::function<QString(QWidget* owner)>;
// The disk tools' question before files go: (title, message, destructive button text); true
// when confirmed.
using DiskToolConfirm =
    std::function<bool(QWidget* owner, const QString& title, const QString& message, const QString& action)>;

// The folder dialog, starting at home and titled with the text of `titleKey`.
DiskToolFolderPicker diskToolFolderDialog(const QString& titleKey);

// The disk tools' question before files go: a warning with a destructive button and Cancel,
// which is the default and what Escape answers. True when the user confirmed.
bool askDiskToolConfirmation(QWidget* owner, const QString& title, const QString& message, const QString& action);
