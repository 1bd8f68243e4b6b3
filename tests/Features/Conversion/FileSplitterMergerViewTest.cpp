/*
 * Splits a file and joins its parts again through the screen's own buttons, with source files
 * handed straight to the model in place of a file dialog. Sections, button states and the result
 * card are checked as the model's state changes. The parts written by the first half are the input
 * of the second, so the test is one long sequence. Both tabs work on one model and share its busy
 * flag.
 */
#include "Features/Conversion/FileSplitterMergerView.h"

#include "Core/Services/HistoryContainer.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FileSplitterMergerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        FileSplitterMergerModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        m_view = std::make_unique<FileSplitterMergerView>(new FileSplitterMergerModel(environment));
        m_view->resize(760, 1400);
        m_view->show();
    }
    // Fills the file with size bytes, so the part count and the joined size can be worked out from
    // it.
    QString write(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'p'));
        return path;
    }
    bool shown(const char* name) const
    {
        auto* widget = m_view->findChild<QWidget*>(QString::fromUtf8(name));
        return widget && widget->isVisibleTo(m_view.get());
    }
    // Gives null when no child of that type has the name, so callers that use the result directly
    // depend on the widget already existing.
    template <typename T>
    T* child(const char* name) const
    {
        return m_view->findChild<T*>(QString::fromUtf8(name));
    }

    // Destroyed in reverse order: the view goes first, while the history its model records into
    // and the folder are still there.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<FileSplitterMergerView> m_view;
};

} // namespace

TEST_F(FileSplitterMergerViewTest, SplitThenJoinThroughTheScreen)
{
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("file-splitter-merger")));
    FileSplitterMergerModel* model = m_view->model();
    EXPECT_TRUE(shown("file-splitter-merger-split-pick"));
    EXPECT_FALSE(shown("file-splitter-merger-size"));
    model->pickSplitSource({write("backup.tar", (2 << 20) + 7)});
    EXPECT_TRUE(shown("file-splitter-merger-size"));
    EXPECT_FALSE(shown("file-splitter-merger-custom"));
    // This preset is the custom one: choosing it brings up the text field.
    child<QPushButton>("file-splitter-merger-preset-4")->click();
    EXPECT_TRUE(shown("file-splitter-merger-custom"));
    QLineEdit* custom = child<QLineEdit>("file-splitter-merger-custom");
    // keyClicks adds to the text already there, so the field is emptied first; otherwise the size
    // would not be 1.
    custom->clear();
    QTest::keyClicks(custom, QStringLiteral("1"));
    EXPECT_EQ(model->effectivePartSizeBytes(), 1 << 20);
    // 2 MiB and 7 bytes at 1 MiB each make two full parts and one of 7 bytes.
    EXPECT_TRUE(child<QLabel>("file-splitter-merger-estimate")->text().contains(QStringLiteral("3")));
    saveScreenshot(m_view.get(), QStringLiteral("file-splitter-merger-split"));

    child<PrimaryToolActionButton>("file-splitter-merger-split-action")->click();
    EXPECT_TRUE(child<PrimaryToolActionButton>("file-splitter-merger-split-action")->isActionDisabled());
    // The busy flag is shared: the other tab's button waits too.
    child<QPushButton>("file-splitter-merger-tab-1")->click();
    // A part is picked so that an empty list cannot be the reason the button is disabled; the
    // running split is.
    model->pickMergeSources({write("x.part01", 1)});
    EXPECT_TRUE(child<PrimaryToolActionButton>("file-splitter-merger-merge-action")->isActionDisabled());
    // Goes back before waiting, so the run has to survive two tab changes and its card is looked
    // for on the split tab.
    child<QPushButton>("file-splitter-merger-tab-0")->click();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    ASSERT_NE(m_view->resultCard(), nullptr);
    EXPECT_EQ(m_view->resultCard()->paths().size(), 3);
    saveScreenshot(m_view.get(), QStringLiteral("file-splitter-merger-split-done"));

    // Copied first, because changing the tab clears splitResults in the model.
    const QStringList parts = model->state().splitResults;
    child<QPushButton>("file-splitter-merger-tab-1")->click();
    EXPECT_EQ(m_view->resultCard(), nullptr);
    // Handed over out of order; the joined file must still reach 2097159 bytes, the size of the
    // original, so no part is lost or joined twice.
    model->pickMergeSources({parts[2], parts[0], parts[1]});
    EXPECT_TRUE(shown("file-splitter-merger-parts"));
    child<PrimaryToolActionButton>("file-splitter-merger-merge-action")->click();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    ASSERT_TRUE(model->state().mergedResult);
    EXPECT_EQ(QFileInfo(*model->state().mergedResult).size(), (2 << 20) + 7);
    ASSERT_NE(m_view->resultCard(), nullptr);
    saveScreenshot(m_view.get(), QStringLiteral("file-splitter-merger-merge-done"));
}
