// The tweaks service against the real `gsettings` program, on schemas compiled into a private
// folder and a key-file store of the test's own (never the user's settings).
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "SystemTweaksFakes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for the test's children and puts the old values back.
class ScopedTweakEnvironment {
public:
    void set(const char* name, const QByteArray& value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedTweakEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};
} // namespace

class GSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("gsettings").isEmpty()
            || QStandardPaths::findExecutable("glib-compile-schemas").isEmpty())
            GTEST_SKIP() << "gsettings is not installed";
        ASSERT_TRUE(root.isValid());
        const QString schemas = root.filePath("schemas");
        ASSERT_TRUE(QDir().mkpath(schemas));
        // The schemas of the settings the tweaks touch, as the desktop ships them (the keys used).
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_SOURCE_DIR "/tests/Support/tolvane-tweaks-test.gschema.xml"),
                                schemas + "/tolvane-tweaks-test.gschema.xml"));
        ASSERT_EQ(QProcess::execute("glib-compile-schemas", {schemas}), 0);
        // Only the test's schemas: the machine's own must not decide what is available.
        environment.set("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));
        environment.set("XDG_DATA_DIRS", QFile::encodeName(root.filePath("no-data")));
        environment.set("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
        environment.set("GSETTINGS_BACKEND", "keyfile");
        for (const char* folder : {"Desktop", "Pictures", "it's $HOME\nand `more`"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    }

    SystemTweaksService::Environment tweakEnvironment()
    {
        SystemTweaksService::Environment env = fakes.environment(root.path());
        env.runner = std::make_shared<ProcessCommandRunner>();
        env.downloadsDir = root.filePath("it's $HOME\nand `more`");
        return env;
    }

    QTemporaryDir root;
    ScopedTweakEnvironment environment;
    TweaksFixture fakes;
};

TEST_F(GSettingsStoreTest, WritesLandInTheStoreAndReadBack)
{
    SystemTweaksService service(tweakEnvironment());
    ASSERT_TRUE(settle(service));
    EXPECT_TRUE(service.availability().gtk4FileChooser);
    EXPECT_FALSE(service.availability().gtk3FileChooser);
    EXPECT_TRUE(service.availability().screenshot);

    service.toggleHiddenFiles();
    service.togglePathInTitle();
    service.setScreenshotFormat("jpg");
    service.setScreenshotLocation("downloads");
    ASSERT_TRUE(settle(service));
    EXPECT_TRUE(service.fileManagerState().showHiddenFiles);
    EXPECT_TRUE(service.fileManagerState().showPathInTitle);
    EXPECT_EQ(service.screenshotState(), (ScreenshotTweaksState{false, "jpg", "downloads"}));
    EXPECT_FALSE(service.actionFeedback()->failure);

    // A second service reads the same store: what it shows is what was saved.
    SystemTweaksService reader(tweakEnvironment());
    ASSERT_TRUE(settle(reader));
    EXPECT_EQ(reader.fileManagerState(), service.fileManagerState());
    EXPECT_EQ(reader.screenshotState(), service.screenshotState());

    service.resetScreenshotDefaults();
    service.resetFileManagerDefaults();
    ASSERT_TRUE(settle(service));
    EXPECT_EQ(service.screenshotState(), ScreenshotTweaksState{});
    EXPECT_EQ(service.fileManagerState(), FileManagerTweaksState{});
}

TEST_F(GSettingsStoreTest, AStoreThatSavesNothingIsReportedAsAFailure)
{
    // The memory store accepts every write and forgets it when the program ends.
    environment.set("GSETTINGS_BACKEND", "memory");
    SystemTweaksService service(tweakEnvironment());
    ASSERT_TRUE(settle(service));
    service.toggleFoldersOnTop();
    ASSERT_TRUE(settle(service));
    EXPECT_FALSE(service.fileManagerState().foldersOnTop);
    ASSERT_TRUE(service.actionFeedback().has_value());
    EXPECT_TRUE(service.actionFeedback()->failure);
}
