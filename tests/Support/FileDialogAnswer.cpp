#include "Support/FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {
// Polls of one dialog before it is given up on (about five seconds).
constexpr int kAttemptsPerDialog = 100;
} // namespace

FileDialogAnswer::FileDialogAnswer(QString path, QObject* parent) : QObject(parent), m_path(std::move(path))
{
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswer::poll);
    m_timer.start(50);
}

void FileDialogAnswer::poll()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        m_seen = true;
        // Typed as a person types a path into the name field, then confirmed; QFileDialog's
        // own accept (it checks the path) is reached through QDialog's.
        QDialog* asked = dialog;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(QFileInfo(m_path).absoluteFilePath());
            asked->accept();
        }
        if (!dialog->isVisible() && dialog->result() == QDialog::Accepted) {
            m_answered = true;
            m_timer.stop();
        } else if (++m_attempts >= kAttemptsPerDialog) {
            m_timer.stop();
            asked->reject();
        }
        return;
    }
}
