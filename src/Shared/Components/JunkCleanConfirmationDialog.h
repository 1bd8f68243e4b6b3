#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// Asks before anything is removed: the title, what happens to the items, a destructive
// button with the count and size, and a details section listing every path that will go.
class JunkCleanConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    JunkCleanConfirmationDialog(int count, qint64 bytes, const QStringList& paths, QWidget* parent = nullptr);
    // The same sheet with texts of another tool's (an uninstaller's second confirmation).
    JunkCleanConfirmationDialog(const QString& title, const QString& message, const QString& confirmText,
                                const QStringList& paths, QWidget* parent = nullptr);

    bool detailsShown() const;
    void setDetailsShown(bool shown);
    QStringList listedPaths() const { return m_paths; }

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* detailsButton() const { return m_details; }

private:
    QStringList m_paths;
    QPushButton* m_details;
    QPlainTextEdit* m_pathList;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};
