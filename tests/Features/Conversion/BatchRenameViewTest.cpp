#include "Features/Conversion/BatchRenameView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/Screenshot.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(BatchRenameView, PreviewFollowsTheRuleAndTheRunWritesIt)
{
    QTemporaryDir dir;
    HistoryContainer history(dir.filePath(QStringLiteral("history.sqlite")));
    BatchRenameModel::Environment environment;
    environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    environment.history = [&history] { return &history.mainContext(); };
    BatchRenameView view(new BatchRenameModel(environment));
    view.resize(820, 1500);
    view.show();
    EXPECT_FALSE(view.findChild<QWidget*>("batch-rename-files")->isVisibleTo(&view));

    QStringList paths;
    for (const char* name : {"IMG_0002.jpg", "IMG_0001.jpg", "notes.txt", "a.pdf", "b.pdf", "c.pdf"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    view.model()->setPaths(paths);
    EXPECT_TRUE(view.findChild<QWidget*>("batch-rename-files")->isVisibleTo(&view));
    EXPECT_EQ(view.findChildren<QPushButton*>(QRegularExpression("^batch-rename-remove-")).size(), 4);

    view.findChild<QPushButton*>("batch-rename-mode-2")->click();
    QLineEdit* find = view.findChild<QLineEdit*>("batch-rename-find");
    ASSERT_TRUE(find->isVisibleTo(&view));
    QTest::keyClicks(find, "IMG_");
    EXPECT_EQ(view.findChild<QLabel*>("batch-rename-preview-0")->text(), u"0002.jpg");
    saveScreenshot(&view, QStringLiteral("batch-rename"));

    view.findChild<PrimaryToolActionButton*>("batch-rename-action")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model()->state().isProcessing; }, 30000));
    ASSERT_NE(view.resultCard(), nullptr);
    EXPECT_EQ(QFileInfo(view.model()->state().results.first()).fileName(), u"0002.jpg");
    EXPECT_EQ(history.mainContext().fetchAll().size(), 6);
}
