/*
 * Operates the archive screen through its widgets, which are looked up by object name, with a real
 * ArchiveModel behind them. Files are imported through the model, while packing, switching mode,
 * extracting, previewing and removing go through button clicks. After each import or run the test
 * waits for the model's flag to drop before it looks at the widgets. The archive packed in the
 * first half of the main test is the input of its second half, so those steps depend on their
 * order.
 */
#include "Features/Conversion/ArchiveView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/QuickLookPreview.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ArchiveViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        openView();
    }
    void openView()
    {
        // Assigning the new view alone would build it while the old one still existed; resetting
        // first means two views never overlap.
        m_view.reset();
        ArchiveModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        m_view = std::make_unique<ArchiveView>(new ArchiveModel(environment));
        // A fixed size keeps the layout, and so the screenshots, comparable between runs.
        m_view->resize(820, 1400);
        m_view->show();
    }
    // Names must differ within a test, because opening with WriteOnly truncates an earlier file of
    // the same name.
    QString picked(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // A missing widget counts as not shown, so false does not tell hidden from absent.
    // isVisibleTo() looks at the hidden state of the widget and its parents up to the view,
    // whether or not the view itself is on screen.
    bool shown(const QString& name) const
    {
        auto* widget = m_view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(m_view.get());
    }

    // Reverse destruction takes the view down before the history that its model's environment
    // points to.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<ArchiveView> m_view;
};

} // namespace

TEST_F(ArchiveViewTest, PackThenExtractThroughTheScreen)
{
    EXPECT_FALSE(shown("zip-tool-selected"));
    EXPECT_FALSE(shown("zip-tool-action"));
    // The pointer is used for the rest of the test, which is possible because openView() is not
    // called again here.
    ArchiveModel* model = m_view->model();
    model->importFiles({picked("notes.txt", "hello"), picked("photo.jpg", "not really")});
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isLoading; }));
    EXPECT_TRUE(shown("zip-tool-selected"));
    EXPECT_TRUE(shown("zip-tool-name"));
    EXPECT_EQ(m_view->findChild<QLineEdit*>("zip-tool-name")->text(), model->state().archiveName);
    saveScreenshot(m_view.get(), QStringLiteral("zip-tool-selected"));

    m_view->findChild<PrimaryToolActionButton*>("zip-tool-action")->click();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    ASSERT_NE(m_view->resultCard(), nullptr);
    EXPECT_FALSE(m_view->findChild<QLabel*>("zip-tool-result-description")->text().isEmpty());
    // Kept as a separate string before the mode switch, which hides the results.
    const QString archive = *model->state().resultPath;

    // Segment 1 stands for Unzip and segment 0 for Zip, as the language test also expects.
    m_view->findChild<QPushButton*>("zip-tool-mode-1")->click();
    EXPECT_EQ(model->state().mode, ArchiveMode::Unzip);
    // The packing result does not carry over into the other mode, and the name field is shown only
    // for packing.
    EXPECT_FALSE(shown("zip-tool-results"));
    EXPECT_FALSE(shown("zip-tool-name"));
    model->importFiles({archive});
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isLoading; }));
    m_view->findChild<PrimaryToolActionButton*>("zip-tool-action")->click();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    EXPECT_TRUE(shown("zip-tool-extracted-files"));
    saveScreenshot(m_view.get(), QStringLiteral("zip-tool-extracted"));

    // Each extracted file can be looked at and shared from its row.
    EXPECT_TRUE(shown("zip-tool-extracted-share-0"));
    EXPECT_FALSE(m_view->findChild<QPushButton*>("zip-tool-extracted-share-0")->accessibleName().isEmpty());
    // Row 0 is notes.txt, the first file picked, which is why the preview must read "hello".
    m_view->findChild<QPushButton*>("zip-tool-extracted-preview-0")->click();
    auto* look = m_view->findChild<TextQuickLookDialog*>();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(look->showsText());
    EXPECT_EQ(look->textView()->toPlainText(), QStringLiteral("hello"));
    look->close();

    // Removing the last input hides the result.
    m_view->findChild<QPushButton*>("zip-tool-remove-0")->click();
    EXPECT_FALSE(shown("zip-tool-results"));
}

// The mode segments are actions: the verb, never the adjective the stored raw value "压缩"
// reads as in the memory table of the system monitor.
TEST_F(ArchiveViewTest, ModeSegmentsReadAsActionsInEveryLanguage)
{
    const struct {
        const char* language;
        const char* zip;
        const char* unzip;
    } cases[] = {{"en", "Compress", "Extract"}, {"zh-Hans", "压缩", "解压"}, {"zh-Hant", "壓縮", "解壓"}};
    for (const auto& c : cases) {
        // The language has to be set before the view is built, since the button texts are checked
        // on a newly opened view.
        TestEnvironment::useLanguage(QString::fromUtf8(c.language));
        openView();
        EXPECT_EQ(m_view->findChild<QPushButton*>(QStringLiteral("zip-tool-mode-0"))->text(), QString::fromUtf8(c.zip))
            << c.language;
        EXPECT_EQ(m_view->findChild<QPushButton*>(QStringLiteral("zip-tool-mode-1"))->text(),
                  QString::fromUtf8(c.unzip))
            << c.language;
    }
    EXPECT_EQ(ArchiveModes::rawValue(ArchiveMode::Zip), QStringLiteral("压缩")); // stored values stay
}
