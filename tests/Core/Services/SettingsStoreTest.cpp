/*
 * Checks that settings reach their file and that changes are announced. One test writes values,
 * closes the store and reads them through a new one; the other counts signals for repeated,
 * cross-thread and removing changes.
 */
#include "Core/Services/SettingsStore.h"
#include "Support/RealWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

TEST(SettingsStore, ValuesSurviveANewStoreOverTheSameFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        // Limited to this block so that the second store has to read from the file.
        SettingsStore store(file);
        EXPECT_EQ(store.string(QStringLiteral("mac.selected.destination"), QStringLiteral("homeDashboard")),
                  u"homeDashboard");
        EXPECT_EQ(store.integer(QStringLiteral("tlv.reviewRequest.processCount")), 0);
        store.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
        store.setInteger(QStringLiteral("tlv.reviewRequest.processCount"), 3);
        store.sync();
    }
    SettingsStore again(file);
    EXPECT_EQ(again.string(QStringLiteral("app.language")), u"zh-Hant");
    EXPECT_EQ(again.integer(QStringLiteral("tlv.reviewRequest.processCount")), 3);
}

TEST(SettingsStore, ChangesAreSignalledOnceEvenFromAnotherThread)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("s.ini")));
    QSignalSpy spy(&store, &SettingsStore::valueChanged);
    store.setString(QStringLiteral("app.language"), QStringLiteral("en"));
    store.setString(QStringLiteral("app.language"), QStringLiteral("en")); // unchanged: no signal
    // Joining first means the value is set before the wait begins.
    std::thread([&] { store.setString(QStringLiteral("app.interface.text.size"), QStringLiteral("large")); }).join();
    // The signal may already have arrived, in which case waiting for another would time out; the
    // count covers that.
    ASSERT_TRUE(RealWait::forSignal(spy) || spy.count() >= 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 2);
    // The signal's first argument is the key, not the new value.
    EXPECT_EQ(spy.at(0).at(0).toString(), u"app.language");
    EXPECT_EQ(spy.at(1).at(0).toString(), u"app.interface.text.size");
    store.remove(QStringLiteral("app.language"));
    QCoreApplication::processEvents();
    // Removing an existing key counts as a change too, the third.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(store.contains(QStringLiteral("app.language")));
}
