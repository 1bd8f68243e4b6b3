/*
 * Checks the error alert: its fixed title and single button, the message taken from each error,
 * and how closing it reaches the caller. The alert is opened over a window with an optional
 * action, and the screen struct counts how often that action runs while it clears its own error.
 * Deletion is watched through a QPointer, after deferred deletes have been flushed by hand.
 */
#include "Shared/Components/ProcessingErrorView.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/Screenshot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

TEST(ProcessingErrorView, EveryCaseHasTheSameTitleAndButtonAndItsOwnMessage)
{
    const QString title = AppLocalization::string(QStringLiteral("无法完成处理"));
    const QString button = AppLocalization::string(QStringLiteral("知道了"));
    for (const ProcessingError& error : {ProcessingError::unreadableFile(QStringLiteral("/tmp/x.heic")),
                                         ProcessingError::invalidPDF(), ProcessingError::unableToWrite()}) {
        ProcessingErrorView alert(error);
        EXPECT_EQ(alert.objectName(), u"processing-error-alert");
        EXPECT_EQ(alert.windowTitle(), title);
        EXPECT_EQ(alert.text(), title);
        EXPECT_EQ(alert.informativeText(), error.errorDescription());
        // Must be an ASSERT: first() below may not be called on an empty list.
        ASSERT_EQ(alert.buttons().size(), 1);
        EXPECT_EQ(alert.buttons().first()->text(), button);
    }
}

// A screen holds its error and passes an action that clears it.
struct ScreenWithError {
    std::optional<ProcessingError> error = ProcessingError::invalidPDF();
    int clears = 0;
    std::function<void()> dismiss()
    {
        // Captures `this`, so the screen has to outlive the alert that holds the action.
        return [this] {
            ++clears;
            error.reset();
        };
    }
};

TEST(ProcessingErrorView, ButtonDismissesTwiceAndAnyCloseDismissesOnce)
{
    QWidget window;
    window.resize(520, 320);
    window.show();

    ScreenWithError screen;
    QPointer<ProcessingErrorView> alert = ProcessingErrorView::present(&window, *screen.error, screen.dismiss());
    ASSERT_FALSE(alert.isNull());
    EXPECT_EQ(window.findChild<ProcessingErrorView*>(QStringLiteral("processing-error-alert")), alert.data());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(screen.clears, 0);
    alert->adjustSize();
    saveScreenshot(alert, QStringLiteral("processing-error-alert"));

    alert->acknowledgeButton()->click();
    // The click runs the action twice while reject() below runs it once, so an action has to bear
    // repeated calls; here the second reset() finds the optional already empty.
    EXPECT_EQ(screen.clears, 2);
    EXPECT_FALSE(screen.error.has_value());
    // deleteLater() waits for an event loop, which this test never enters, so the pending deletes
    // are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alert.isNull());

    // Closed some other way (Escape, the window's close button).
    ScreenWithError other;
    alert = ProcessingErrorView::present(&window, *other.error, other.dismiss());
    alert->reject();
    EXPECT_EQ(other.clears, 1);
    EXPECT_FALSE(other.error.has_value());

    // Without an action the alert just closes.
    alert = ProcessingErrorView::present(&window, ProcessingError::noInput());
    alert->acknowledgeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alert.isNull());
}
