/*
 * Checks the settings model against what is stored: text size and language are read from and
 * written to the shared SettingsStore, and a stored value outside the known options is reported as
 * no selection. The version line, the feedback action with its clipboard copy and toast, the toast
 * timers and the web addresses are covered too. The store, the current AppInformation and the
 * clipboard are shared within the process, so what one test leaves there can reach a later one.
 */
#include "Features/Home/AppSettingsModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/AppInformation.h"
#include "Core/Services/SettingsStore.h"
#include "Support/RealWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(AppSettingsModelTest, StoredTextSizeDrivesTitleAndPreview)
{
    struct Case {
        const char* stored;
        std::optional<AppInterfaceTextSize> size;
        double preview;
    };
    // The sizes scale a base of 13: 0.9 gives 11.7, 1.15 gives 14.95 and 1.3 gives 16.9. An
    // unknown value selects nothing, yet the preview still falls back to 13.
    const QList<Case> cases{{"compact", AppInterfaceTextSize::Compact, 11.7},
                            {"standard", AppInterfaceTextSize::Standard, 13.0},
                            {"large", AppInterfaceTextSize::Large, 14.95},
                            {"extraLarge", AppInterfaceTextSize::ExtraLarge, 16.9},
                            {"huge", std::nullopt, 13.0}};
    for (const Case& c : cases) {
        SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, QString::fromLatin1(c.stored));
        EXPECT_EQ(AppSettingsModel::selectedTextSize(), c.size) << c.stored;
        EXPECT_NEAR(AppSettingsModel::previewPointSize(), c.preview, 1e-9) << c.stored;
        EXPECT_EQ(AppSettingsModel::selectedTextSizeTitle(), c.size ? AppInterfaceTextSizes::title(*c.size) : QString())
            << c.stored;
    }
    EXPECT_EQ(SettingsStore::shared().string(AppInterfaceTextSizes::settingsKey), u"huge")
        << "reading rewrites nothing";
    AppSettingsModel::setTextSize(AppInterfaceTextSize::ExtraLarge);
    EXPECT_EQ(SettingsStore::shared().string(AppInterfaceTextSizes::settingsKey), u"extraLarge");

    SettingsStore::shared().setString(AppLanguages::settingsKey, QStringLiteral("klingon"));
    EXPECT_FALSE(AppSettingsModel::selectedLanguage());
    AppSettingsModel::setLanguage(AppLanguage::English);
    EXPECT_EQ(SettingsStore::shared().string(AppLanguages::settingsKey), u"en");
}

TEST(AppSettingsModelTest, VersionLineStandsInForMissingValues)
{
    auto info = std::make_unique<FixedAppInformation>();
    info->fixedVersion.clear();
    // Replaces the information for the whole process; setCurrent(nullptr) further down must put
    // the default back, or later tests would see the empty version.
    AppInformation::setCurrent(std::move(info));
    EXPECT_EQ(AppSettingsModel::versionString(), AppLocalization::format(QStringLiteral("settings.version.format"),
                                                                         {QStringLiteral("1.0"), QStringLiteral("1")}));
    AppInformation::setCurrent(nullptr);
    EXPECT_TRUE(AppSettingsModel::versionString().contains(QStringLiteral(TOLVANE_VERSION)));
}

TEST(AppSettingsModelTest, FeedbackCopiesTheAddressAndSaysSoEvenWithoutAMailProgram)
{
    AppSettingsModel model;
    int mails = 0;
    model.setSendFeedback([&] { ++mails; });
    // Long enough that the toast can't expire before it is checked.
    model.setToastDurationMs(100000);
    model.sendFeedback();
    EXPECT_EQ(mails, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), AppSettingsModel::supportAddress());
    EXPECT_EQ(model.toastMessage(),
              std::optional<QString>(AppLocalization::format(QStringLiteral("settings.feedback.copied"),
                                                             {AppSettingsModel::supportAddress()})));
}

TEST(AppSettingsModelTest, ANewerToastIsNotClearedByTheOlderOnesTimer)
{
    AppSettingsModel model;
    model.setToastDurationMs(20);
    model.showToast(QStringLiteral("first"));
    // The duration is changed between the calls, so within the 100 ms wait only the first timer,
    // set to 20 ms, can fire. It must notice that its toast has been replaced.
    model.setToastDurationMs(100000);
    model.showToast(QStringLiteral("second"));
    QTest::qWait(100); // the first call's timer has fired by now
    EXPECT_EQ(model.toastMessage(), std::optional<QString>(QStringLiteral("second")));

    model.setToastDurationMs(10);
    // The counterpart: a toast that isn't replaced is cleared by its own timer.
    model.showToast(QStringLiteral("third"));
    EXPECT_TRUE(RealWait::until([&] { return !model.toastMessage(); }));
}

TEST(AppSettingsModelTest, AddressesAreAbsolute)
{
    for (const QUrl& url :
         {AppSettingsModel::websiteURL(), AppSettingsModel::privacyURL(), AppSettingsModel::termsURL()}) {
        EXPECT_TRUE(url.isValid() && !url.isRelative()) << url.toString().toStdString();
        EXPECT_EQ(url.scheme(), u"https");
    }
    EXPECT_FALSE(AppSettingsModel::websiteHost().isEmpty());
    EXPECT_TRUE(AppSettingsModel::privacyURL().path().endsWith(u"/privacy/"));
}
