/*
 * Gives the settings screen its values and carries out its actions. Language and text size are
 * written to the settings store as raw values and read back through their enum helpers, with no
 * copy kept in this class. Version, photo library and support details are worked out on each call.
 * The state used here is the feedback function and the current toast with its display time;
 * toastChanged tells the screen when a toast appears or goes.
 */
#include "Features/Home/AppSettingsModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/AppInformation.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Core/Services/SettingsStore.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

// The mail function is kept as a replaceable member, which sendFeedback() calls only if it is set.
AppSettingsModel::AppSettingsModel(QObject* parent)
    : QObject(parent), m_sendFeedback(&FeedbackService::sendFeedbackEmail)
{
}

// The result can be empty, so callers have to cope with having no selected language.
std::optional<AppLanguage> AppSettingsModel::selectedLanguage()
{
    return AppLanguages::fromRawValue(AppLanguages::storedRawValue());
}

void AppSettingsModel::setLanguage(AppLanguage language)
{
    SettingsStore::shared().setString(AppLanguages::settingsKey, AppLanguages::rawValue(language));
}

std::optional<AppInterfaceTextSize> AppSettingsModel::selectedTextSize()
{
    return AppInterfaceTextSizes::fromRawValue(AppInterfaceTextSizes::storedRawValue());
}

// Only writes the store; this class emits no signal for the change.
void AppSettingsModel::setTextSize(AppInterfaceTextSize size)
{
    SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, AppInterfaceTextSizes::rawValue(size));
}

// Without a selected size the title is an empty string, while previewPointSize() falls back to the
// standard size.
QString AppSettingsModel::selectedTextSizeTitle()
{
    const auto size = selectedTextSize();
    return size ? AppInterfaceTextSizes::title(*size) : QString();
}

// Scales a base of 13 points by the chosen size: 11.7 for compact, 13 for standard, 14.95 for
// large and 16.9 for extra large.
double AppSettingsModel::previewPointSize()
{
    const auto size = selectedTextSize();
    if (!size)
        return 13.0;
    switch (*size) {
    case AppInterfaceTextSize::Compact:
        return 13.0 * 0.9;
    case AppInterfaceTextSize::Standard:
        return 13.0;
    case AppInterfaceTextSize::Large:
        return 13.0 * 1.15;
    case AppInterfaceTextSize::ExtraLarge:
        return 13.0 * 1.3;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new size is not handled.
    return 13.0;
}

// Version and build number fall back separately when empty or blank: "2.3" with a blank build
// number is shown with build "1".
QString AppSettingsModel::versionString()
{
    const AppInformation& info = AppInformation::current();
    const QString version = info.version().trimmed();
    const QString build = info.buildNumber().trimmed();
    return AppLocalization::format(
        QStringLiteral("settings.version.format"),
        {version.isEmpty() ? QStringLiteral("1.0") : version, build.isEmpty() ? QStringLiteral("1") : build});
}

// A library that is folder-based is asked for its own folder. For other kinds the cast gives null
// and the saver's folder is shown. Both are displayed with the platform's separators, such as
// backslashes on Windows.
QString AppSettingsModel::photoLibraryFolder()
{
    if (const auto folderLibrary = std::dynamic_pointer_cast<FolderPhotoLibrary>(PhotoLibrary::shared()))
        return QDir::toNativeSeparators(folderLibrary->libraryFolder());
    return QDir::toNativeSeparators(PhotoLibrarySaver::libraryFolder());
}

PhotoAuthorizationStatus AppSettingsModel::photoLibraryStatus()
{
    return PhotoLibrary::shared()->authorizationStatus();
}

// Reduces five states to three texts: limited access counts as authorized and restricted as
// denied. notDetermined leaves the switch and shares the last return with unexpected values.
QString AppSettingsModel::photoLibraryStatusText(PhotoAuthorizationStatus status)
{
    switch (status) {
    case PhotoAuthorizationStatus::authorized:
    case PhotoAuthorizationStatus::limited:
        return AppLocalization::string(QStringLiteral("settings.permissions.photos.authorized"));
    case PhotoAuthorizationStatus::denied:
    case PhotoAuthorizationStatus::restricted:
        return AppLocalization::string(QStringLiteral("settings.permissions.photos.denied"));
    case PhotoAuthorizationStatus::notDetermined:
        break;
    }
    return AppLocalization::string(QStringLiteral("settings.permissions.photos.not-determined"));
}

// done is called without a check, so it must hold a function. The call is queued even when the
// answer arrives on the GUI thread. Its context is the application and not this model, so done can
// run after the model is gone and must not rely on it.
void AppSettingsModel::requestPhotoLibraryAccess(std::function<void(PhotoAuthorizationStatus)> done)
{
    PhotoLibrary::shared()->requestAuthorization([done = std::move(done)](PhotoAuthorizationStatus status) {
        // The answer may come from another thread; the screen hears it on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, status] { done(status); }, Qt::QueuedConnection);
    });
}

QString AppSettingsModel::supportAddress()
{
    return QStringLiteral(TOLVANE_SUPPORT_EMAIL);
}

// The site macro is joined to the path as adjacent string literals, so it has to be a literal
// without a trailing slash; otherwise the paths would start with two.
QUrl AppSettingsModel::websiteURL()
{
    return QUrl(QStringLiteral(TOLVANE_SUPPORT_SITE "/"));
}

// Taken from the URL, so the displayed host cannot differ from the link.
QString AppSettingsModel::websiteHost()
{
    return websiteURL().host();
}

QUrl AppSettingsModel::privacyURL()
{
    return QUrl(QStringLiteral(TOLVANE_SUPPORT_SITE "/privacy/"));
}

QUrl AppSettingsModel::termsURL()
{
    return QUrl(QStringLiteral(TOLVANE_SUPPORT_SITE "/terms/"));
}

// The address is copied before the mail function runs, so the user can paste it even if no mail
// window opens. The toast tells them so.
void AppSettingsModel::sendFeedback()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(supportAddress());
    if (m_sendFeedback)
        m_sendFeedback();
    showToast(AppLocalization::format(QStringLiteral("settings.feedback.copied"), {supportAddress()}));
}

void AppSettingsModel::showToast(const QString& message)
{
    m_toast = message;
    emit toastChanged();
    // Each toast starts its own timer, and an older one must not remove a newer text: if B
    // replaces A, A's timer finds B and leaves it. Passing this as context drops the timer's call
    // once the model is destroyed.
    QTimer::singleShot(m_toastDurationMs, this, [this, message] {
        if (m_toast != message)
            return;
        m_toast.reset();
        emit toastChanged();
    });
}
