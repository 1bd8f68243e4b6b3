#pragma once

#include "Core/Services/ProcessingError.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

// The alert a tool screen shows for a failed run: one fixed title, the error's message and
// one button. `dismiss` runs when the button is pressed and again whenever the alert closes,
// so it must be harmless to call twice (screens pass an action that clears their error).
class ProcessingErrorView : public QMessageBox {
    Q_OBJECT
public:
    explicit ProcessingErrorView(const ProcessingError& error, std::function<void()> dismiss = {},
                                 QWidget* parent = nullptr);

    // Opens the alert ("processing-error-alert") window-modal over `parent` without blocking;
    // it deletes itself once closed.
    static ProcessingErrorView* present(QWidget* parent, const ProcessingError& error,
                                        std::function<void()> dismiss = {});

    // Keeps a screen's alert in step with its model's error: opens one over `parent` for an
    // error while none is shown (dismissing it clears the model's error while the model lives)
    // and, with `closeWhenCleared`, closes the one shown once the error has gone.
    template <typename Model>
    static void follow(QPointer<ProcessingErrorView>& shown, QWidget* parent,
                       const std::optional<ProcessingError>& error, Model* model, bool closeWhenCleared = false)
    {
        if (error && !shown) {
            shown = present(parent, *error, [model = QPointer<Model>(model)] {
                if (model)
                    model->dismissError();
            });
        } else if (!error && shown && closeWhenCleared) {
            shown->close();
        }
    }

    QPushButton* acknowledgeButton() const { return m_acknowledge; }
    // For a locked PDF: the button that opens the password tool with the file; null otherwise.
    QPushButton* openPasswordToolButton() const { return m_openPasswordTool; }

private:
    void runDismiss() const;

    std::function<void()> m_dismiss;
    QPushButton* m_acknowledge = nullptr;
    QPushButton* m_openPasswordTool = nullptr;
};
