/*
 * Counts successful runs towards a review prompt, and builds and opens the feedback mail.
 * recordSuccessfulProcessing() keeps its count in SettingsStore, so it outlasts the process, and
 * at the threshold hands over to requestReviewIfAppropriate(), which emits the signal if the
 * version is new and a window is active. The FeedbackService functions work apart from this: the
 * body goes into a mailto link, and the link to the desktop's handler.
 */
#include "Core/Services/ReviewRequestService.h"

#include "Core/Localization/AppLocalization.h"

#include "Core/Services/AppInformation.h"
#include "Core/Services/SettingsStore.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>

namespace {
// A process without a GUI application object, such as one under a plain QCoreApplication, counts
// as having no window; the cast comes first because the calls below need a QGuiApplication.
bool applicationHasActiveWindow()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
}

std::function<bool()>& activeWindowCheck()
{
    static std::function<bool()> check;
    return check;
}

const QString kUnknown = L10N_VERBATIM("未知");

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? kUnknown : text;
}

// The closest thing to a model name that the machine states about itself.
QString machineModel()
{
    // Where this file is missing, unreadable or blank, the CPU architecture stands in.
    QFile dmi(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (dmi.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(dmi.readAll()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QSysInfo::currentCpuArchitecture();
}
} // namespace

ReviewRequestService& ReviewRequestService::shared()
{
    static ReviewRequestService service;
    return service;
}

void ReviewRequestService::setActiveWindowCheck(std::function<bool()> check)
{
    activeWindowCheck() = std::move(check);
}

void ReviewRequestService::recordSuccessfulProcessing()
{
    SettingsStore& settings = SettingsStore::shared();
    // With 4 stored, this run makes 5 and attempts a prompt, after which 0 is stored; with 3 it
    // just stores 4.
    const qint64 count = settings.integer(processCountKey) + 1;
    settings.setInteger(processCountKey, count);
    if (count < triggerThreshold)
        return;
    requestReviewIfAppropriate();
    // Reset after every attempt, so a background attempt is retried five runs later.
    settings.setInteger(processCountKey, 0);
}

void ReviewRequestService::requestReviewIfAppropriate()
{
    SettingsStore& settings = SettingsStore::shared();
    const QString currentVersion = AppInformation::current().version();
    if (currentVersion == settings.string(lastReviewVersionKey))
        return;
    const auto& check = activeWindowCheck();
    // Returning here leaves the version unrecorded, so a later attempt can still prompt for it.
    if (!(check ? check() : applicationHasActiveWindow()))
        return;
    Q_EMIT reviewRequested(currentVersion);
    settings.setString(lastReviewVersionKey, currentVersion);
}

QString FeedbackService::feedbackMailBody()
{
    const AppInformation& info = AppInformation::current();
    // The mail goes to the developers, who read it in this one form whatever the interface language.
    return L10N_VERBATIM("\n\n——————— 请在上方填写你的反馈 ———————\n"
                         "[以下信息由 App 自动填写，方便我们排查问题，感谢你的配合！]\n"
                         "App 版本：")
           + orUnknown(info.version()) + QStringLiteral(" (") + orUnknown(info.buildNumber())
           + L10N_VERBATIM(")\n系统版本：") + orUnknown(info.osDescription()) + L10N_VERBATIM("\n设备型号：")
           + machineModel();
}

QUrl FeedbackService::feedbackMailURL()
{
    // Every value is encoded in full, so no character of the body can end its field or
    // start another one.
    QByteArray link = QByteArrayLiteral("mailto:");
    // The "@" is exempt from the encoding, so the address keeps its usual form.
    link += QUrl::toPercentEncoding(QStringLiteral(TOLVANE_SUPPORT_EMAIL), QByteArrayLiteral("@"));
    link += QByteArrayLiteral("?subject=");
    link += QUrl::toPercentEncoding(L10N_VERBATIM("Tolvane 反馈 / 问题报告"));
    link += QByteArrayLiteral("&body=");
    link += QUrl::toPercentEncoding(feedbackMailBody());
    // StrictMode rejects malformed input instead of repairing it; the URL is then invalid and
    // sendFeedbackEmail() opens nothing.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void FeedbackService::sendFeedbackEmail()
{
    const QUrl url = feedbackMailURL();
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void FeedbackService::openAppStoreReviewPage() {}
