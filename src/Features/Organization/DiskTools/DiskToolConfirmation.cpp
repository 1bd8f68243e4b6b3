/*
 * Puts the disk tools' two questions to the user in modal Qt dialogs and hands each answer
 * straight back to the caller.
 */
#include "Features/Organization/DiskTools/DiskToolConfirmation.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/ButtonText.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

DiskToolFolderPicker diskToolFolderDialog(const QString& titleKey)
{
    // The key is looked up when the dialog opens, not when the picker is made.
    return [titleKey](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, AppLocalization::string(titleKey), QDir::homePath());
    };
}

bool askDiskToolConfirmation(QWidget* owner, const QString& title, const QString& message, const QString& action)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, owner);
    // Plain text keeps markup characters in a file name from being rendered.
    box.setTextFormat(Qt::PlainText);
    QPushButton* destructive = box.addButton(ButtonText::escaped(action), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.cancel"))),
                                        QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == destructive;
}
