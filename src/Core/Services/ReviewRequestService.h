#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Counts successful tool runs; every fifth one is a prompt attempt, at most once per version.
class ReviewRequestService : public QObject {
    Q_OBJECT
public:
    static ReviewRequestService& shared();

    inline static const QString processCountKey = QStringLiteral("tlv.reviewRequest.processCount");
    inline static const QString lastReviewVersionKey = QStringLiteral("tlv.reviewRequest.lastReviewVersion");
    static constexpr int triggerThreshold = 5;

    // Called after a run whose outputs were recorded in the history.
    void recordSuccessfulProcessing();

    // Whether the program has an active window to show a prompt in. Replaceable by tests;
    // an empty function restores the check of the running application.
    static void setActiveWindowCheck(std::function<bool()> check);

Q_SIGNALS:
    // A prompt was requested for this version (there is no store prompt on this platform,
    // so nothing is shown; the attempt is still recorded once per version).
    void reviewRequested(const QString& version);

private:
    ReviewRequestService() = default;
    void requestReviewIfAppropriate();
};

// The feedback mail and the store review page.
namespace FeedbackService {
// "mailto:<address>?subject=…&body=…" with every value fully percent-encoded.
QUrl feedbackMailURL();
// The mail body with the version information.
QString feedbackMailBody();
void sendFeedbackEmail();
// There is no application store page on this platform: does nothing.
void openAppStoreReviewPage();
} // namespace FeedbackService
