/*
 * Builds a warning message box from a processing error and opens it without blocking the caller.
 * The constructor sets texts, fonts and buttons and wires the dismiss callback to both the
 * acknowledge button and the dialog's finished signal; present() adds deletion on close and window
 * modality before opening.
 */
#include "Shared/Components/ProcessingErrorView.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Notifications/ToolFileHandoff.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ButtonText.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kMessageWidth = 280;
} // namespace

ProcessingErrorView::ProcessingErrorView(const ProcessingError& error, std::function<void()> dismiss, QWidget* parent)
    : QMessageBox(parent), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("processing-error-alert"));
    const QString title = AppLocalization::string(QStringLiteral("无法完成处理"));
    setWindowTitle(title);
    setText(title);
    setInformativeText(error.errorDescription());
    setIcon(QMessageBox::Warning);
    // The box sizes itself to the short title; give the message room for a sentence per line.
    if (auto* title = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setFont(AppFont::font(15, QFont::DemiBold));
    // These object names are Qt's own for the box's inner labels; where a label is not found, its
    // styling is skipped and the box still works.
    if (auto* message = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        message->setFont(AppFont::font(13));
        message->setMinimumWidth(kMessageWidth);
    }
    m_acknowledge =
        addButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("知道了"))), QMessageBox::AcceptRole);
    // A locked PDF can be opened in the password tool straight away.
    if (error.errorCase() == ProcessingError::Case::LockedPDF && !error.filePath().isEmpty()) {
        m_openPasswordTool = addButton(
            ButtonText::escaped(AppLocalization::string(QStringLiteral("error.locked-pdf.open-password-tool"))),
            QMessageBox::ActionRole);
        m_openPasswordTool->setObjectName(QStringLiteral("processing-error-open-password-tool"));
        // The path is captured by value because `error` is only a reference to the caller's object
        // and the press comes later.
        connect(m_openPasswordTool, &QPushButton::clicked, this,
                [path = error.filePath()] { ToolFileHandoff::offer(QStringLiteral("pdf-password"), path); });
    }
    setDefaultButton(m_acknowledge);
    // With one accept and one action button Qt finds no escape button by itself, and Escape or the
    // close box would then do nothing.
    setEscapeButton(m_acknowledge);
    // The button's own action first, then the close, whatever closed the alert.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == m_acknowledge)
            runDismiss();
    });
    connect(this, &QDialog::finished, this, [this] { runDismiss(); });
}

ProcessingErrorView* ProcessingErrorView::present(QWidget* parent, const ProcessingError& error,
                                                  std::function<void()> dismiss)
{
    auto* alert = new ProcessingErrorView(error, std::move(dismiss), parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    // The alert deletes itself, so a caller that keeps this pointer should hold it in a QPointer,
    // as follow() does.
    return alert;
}

void ProcessingErrorView::runDismiss() const
{
    if (m_dismiss)
        m_dismiss();
}
