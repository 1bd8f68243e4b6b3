#pragma once

#include "Core/Localization/AppLanguage.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The settings screen without its widgets: the two stored preferences (the shell rebuilds
// the window when either changes), the photo library folder and its access, the version
// line, the addresses the screen links to, the feedback action and the toast.
class AppSettingsModel : public QObject {
    Q_OBJECT
public:
    // What the feedback action does besides copying the address (tests replace it).
    using SendFeedback = std::function<void()>;

    explicit AppSettingsModel(QObject* parent = nullptr);

    // The stored language as an option, none when the stored text is none of the four.
    static std::optional<AppLanguage> selectedLanguage();
    static void setLanguage(AppLanguage language);
    static std::optional<AppInterfaceTextSize> selectedTextSize();
    static void setTextSize(AppInterfaceTextSize size);
    // The title of the stored size; empty when the stored text is none of the four.
    static QString selectedTextSizeTitle();
    // The preview line's size in points: 13 scaled by 0.9, 1, 1.15 or 1.3; 13 when unknown.
    static double previewPointSize();

    // "Version <short> (<build>)", with "1.0" and "1" standing in for missing values.
    static QString versionString();

    // The photo library folder and a sentence on its access.
    static QString photoLibraryFolder();
    static PhotoAuthorizationStatus photoLibraryStatus();
    static QString photoLibraryStatusText(PhotoAuthorizationStatus status);
    // Asks for access (the library's own question) while none was given or refused; calls
    // `done` with the answer on the GUI thread.
    static void requestPhotoLibraryAccess(std::function<void(PhotoAuthorizationStatus)> done);

    static QString supportAddress();
    static QUrl websiteURL();
    static QString websiteHost();
    static QUrl privacyURL();
    static QUrl termsURL();

    // Copies the support address, opens a feedback mail and says so in the toast (whether or
    // not a mail program opened).
    void sendFeedback();
    void setSendFeedback(SendFeedback send) { m_sendFeedback = std::move(send); }

    std::optional<QString> toastMessage() const { return m_toast; }
    // Shows the message; it goes `toastDurationMs` after this call unless another text has
    // replaced it by then.
    void showToast(const QString& message);
    void setToastDurationMs(int ms) { m_toastDurationMs = ms; }

signals:
    void toastChanged();

private:
    SendFeedback m_sendFeedback;
    std::optional<QString> m_toast;
    int m_toastDurationMs = 2500;
};
