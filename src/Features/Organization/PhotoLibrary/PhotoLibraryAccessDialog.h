#pragma once

#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The program's own question before it reads a photo library folder (the desktop has no
// photo-access prompt): it names the folder, says what is read and that nothing is uploaded
// or deleted without the user's confirmation, and offers to allow, to pick another folder or
// to refuse. It answers exactly once; closing it, or destroying it unanswered, refuses.
class PhotoLibraryAccessDialog : public QDialog {
    Q_OBJECT
public:
    using Answer = std::function<void(const PhotoLibraryAccessAnswer&)>;
    // Asks for a folder, starting at `startFolder`; an empty text means cancelled.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& startFolder)>;

    PhotoLibraryAccessDialog(const QString& proposedFolder, Answer answer, QWidget* parent = nullptr);
    ~PhotoLibraryAccessDialog() override;

    // The prompt installed with FolderPhotoLibrary::setAccessPrompt: opens a window-modal
    // dialog over the active window that deletes itself once answered.
    static void present(const QString& proposedFolder, Answer answer);

    // Replaces the desktop's folder dialog (tests).
    void setFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }

    const QString& proposedFolder() const { return m_proposedFolder; }
    bool isAnswered() const { return m_answered; }

    void allow();
    // Asks for a folder; a chosen folder is the answer, a cancelled choice leaves the question open.
    void chooseAnotherFolder();
    void refuse();

protected:
    void done(int result) override;

private:
    void build();
    void reply(const PhotoLibraryAccessAnswer& answer);

    QString m_proposedFolder;
    Answer m_answer;
    FolderPicker m_picker;
    bool m_answered = false;
};
