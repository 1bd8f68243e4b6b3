/*
 * Checks the settings page as widgets: what the pickers show for stored values, what a choice
 * writes back, the feedback toast, and how the main window reacts to a change of language or text
 * size. Values travel through the shared SettingsStore, which a view reads while it is being
 * built, so tests store first and construct afterwards. The last test runs a whole TolvaneApp and
 * follows a choice from the page to the rebuilt window.
 */
#include "Features/Home/AppSettingsView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/AppSettingsModel.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Home/RecentToast.h"
#include "Core/Services/SettingsStore.h"
#include "Support/Screenshot.h"
#include "TolvaneApp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(AppSettingsViewTest, PickersShowTheStoredValuesAndStoreAChoice)
{
    AppSettingsView view;
    // This part counts on a store with neither value set, where System and standard are the
    // defaults.
    EXPECT_EQ(view.languagePicker()->currentText(), AppLanguages::displayName(AppLanguage::System));
    QStringList checked;
    for (QPushButton* segment : view.textSizeSegments())
        if (segment->isChecked())
            checked << segment->objectName();
    EXPECT_EQ(checked, QStringList{QStringLiteral("settings-text-size-standard")});

    view.languagePicker()->setCurrentIndex(3);
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex(), so the test
    // sends the signal itself. Index 3 is English here.
    emit view.languagePicker()->activated(3);
    EXPECT_EQ(SettingsStore::shared().string(AppLanguages::settingsKey), u"en");
    view.findChild<QPushButton*>(QStringLiteral("settings-text-size-extraLarge"))->click();
    EXPECT_EQ(SettingsStore::shared().string(AppInterfaceTextSizes::settingsKey), u"extraLarge");

    // A stored value that is none of the options chooses none.
    SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, QStringLiteral("huge"));
    SettingsStore::shared().setString(AppLanguages::settingsKey, QStringLiteral("klingon"));
    AppSettingsView unknown;
    // An index of -1 leaves the picker without a choice, while the preview text still gets the
    // fallback size of 13 pixels.
    EXPECT_EQ(unknown.languagePicker()->currentIndex(), -1);
    for (QPushButton* segment : unknown.textSizeSegments())
        EXPECT_FALSE(segment->isChecked()) << segment->objectName().toStdString();
    EXPECT_TRUE(unknown.findChild<QLabel*>(QStringLiteral("settings-text-size-current"))->text().isEmpty());
    EXPECT_EQ(unknown.findChild<QLabel*>(QStringLiteral("settings-text-size-preview-text"))->font().pixelSize(), 13);
}

TEST(AppSettingsViewTest, FeedbackShowsTheToastAndNoButtonPretendsToOpenSystemSettings)
{
    auto* model = new AppSettingsModel;
    int mails = 0;
    model->setSendFeedback([&] { ++mails; });
    AppSettingsView view(model);
    view.resize(800, 1400);
    // isVisible() is true only when the parents are shown too, so the toast checks need the view
    // itself on show.
    view.show();
    EXPECT_FALSE(view.toast()->isVisible());
    view.findChild<QPushButton*>(QStringLiteral("settings-feedback"))->click();
    EXPECT_EQ(mails, 1);
    EXPECT_TRUE(view.toast()->isVisible());
    EXPECT_TRUE(view.toast()->message().contains(AppSettingsModel::supportAddress()));
    saveScreenshot(&view, QStringLiteral("settings-toast"));
    const QString photos = view.findChild<QLabel*>(QStringLiteral("settings-photo-library-detail"))->text();
    EXPECT_TRUE(photos.contains(AppSettingsModel::photoLibraryFolder())) << photos.toStdString();
    // Access here is the library folder and the files the user hands over; there is no
    // system-wide list to open and no store to rate in.
    for (QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_FALSE(button->objectName().contains(u"goto") || button->objectName().contains(u"rate"))
            << button->objectName().toStdString();
}

TEST(AppSettingsViewTest, ScreenshotsInEveryLanguage)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant")}) {
        SettingsStore::shared().setString(AppLanguages::settingsKey, language);
        AppSettingsView view;
        view.resize(820, 1560);
        view.show();
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("settings-") + language).isEmpty());
    }
}

TEST(AppSettingsViewTest, ChoosingALanguageOrSizeRebuildsTheWindowOnTheSettingsPage)
{
    QTemporaryDir dir;
    // Stored before the app is created, so that its window opens on the settings page.
    SettingsStore::shared().setString(SidebarDestination::settingsKey, SidebarDestination::settings().rawString());
    TolvaneApp app(dir.filePath(QStringLiteral("history.sqlite")));
    app.show();
    QApplication::processEvents();
    // QPointer becomes null if the old root is deleted, so the comparison after the rebuild holds
    // even when the new root gets the same address.
    QPointer<DesktopRootView> before = app.rootView();
    auto* settings = before->currentPage()->findChild<AppSettingsView*>();
    ASSERT_TRUE(settings);
    const int english = int(AppLanguages::allCases().indexOf(AppLanguage::English));
    settings->languagePicker()->setCurrentIndex(english);
    emit settings->languagePicker()->activated(english);
    // Lets queued work run before the roots are compared.
    QApplication::processEvents();
    ASSERT_NE(app.rootView(), before.data()) << "the window is rebuilt in the new language";
    EXPECT_EQ(app.rootView()->selectedDestination(), SidebarDestination::settings());
    // The old page belongs to the replaced root, so the pointer has to be looked up afresh before
    // it is used again.
    settings = app.rootView()->currentPage()->findChild<AppSettingsView*>();
    ASSERT_TRUE(settings) << "the settings page stays in view";
    EXPECT_EQ(settings->languagePicker()->currentIndex(), english);

    QPointer<DesktopRootView> english_root = app.rootView();
    settings->findChild<QPushButton*>(QStringLiteral("settings-text-size-large"))->click();
    QApplication::processEvents();
    ASSERT_NE(app.rootView(), english_root.data());
    settings = app.rootView()->currentPage()->findChild<AppSettingsView*>();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->findChild<QPushButton*>(QStringLiteral("settings-text-size-large"))->isChecked());
}
