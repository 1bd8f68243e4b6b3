/*
 * Drives the batch rename screen through its own widgets and checks the preview, the model state,
 * the files written and the history. Each test sets up a temporary folder, hands files to the
 * screen by a model call or a drop, then clicks a mode and types a rule. Typing updates the
 * preview labels at once, while the action button starts a run that the test waits out by polling
 * isProcessing. Widgets are looked up by object name, so those names are part of what the tests
 * rely on.
 */
#include "Features/Conversion/BatchRenameView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QFile>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A rename screen writing into "out" of a temporary folder, with its own history.
struct RenameScreen {
    // Member order matters: history and view both use dir in their initializers, and destruction
    // runs backwards, so the view goes before the history it records into and the folder goes
    // last.
    QTemporaryDir dir;
    HistoryContainer history{dir.filePath(QStringLiteral("history.sqlite"))};
    BatchRenameView view{new BatchRenameModel(environment())};

    RenameScreen()
    {
        view.resize(820, 1500);
        view.show();
    }

    // The output path is copied into the exporter, but the history callback captures this. The
    // struct therefore has to stay where it was built for as long as the model may ask for its
    // history context.
    BatchRenameModel::Environment environment()
    {
        BatchRenameModel::Environment environment;
        environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [this] { return &history.mainContext(); };
        return environment;
    }
};

} // namespace

TEST(BatchRenameView, PreviewFollowsTheRuleAndTheRunWritesIt)
{
    RenameScreen screen;
    QTemporaryDir& dir = screen.dir;
    HistoryContainer& history = screen.history;
    BatchRenameView& view = screen.view;
    EXPECT_FALSE(view.findChild<QWidget*>("batch-rename-files")->isVisibleTo(&view));

    QStringList paths;
    // IMG_0002 comes before IMG_0001 on purpose: row 0 of the preview later has to read 0002.jpg,
    // which shows that the batch keeps the order it was given instead of sorting by name.
    for (const char* name : {"IMG_0002.jpg", "IMG_0001.jpg", "notes.txt", "a.pdf", "b.pdf", "c.pdf"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    view.model()->setPaths(paths);
    EXPECT_TRUE(view.findChild<QWidget*>("batch-rename-files")->isVisibleTo(&view));
    // Six files are in the batch but just four rows carry a remove button, so the screen lists
    // part of a longer batch.
    EXPECT_EQ(view.findChildren<QPushButton*>(QRegularExpression("^batch-rename-remove-")).size(), 4);

    view.findChild<QPushButton*>("batch-rename-mode-2")->click();
    QLineEdit* find = view.findChild<QLineEdit*>("batch-rename-find");
    ASSERT_TRUE(find->isVisibleTo(&view));
    // The replacement field is left alone, so finding IMG_ cuts it out: IMG_0002.jpg becomes
    // 0002.jpg.
    QTest::keyClicks(find, "IMG_");
    EXPECT_EQ(view.findChild<QLabel*>("batch-rename-preview-0")->text(), u"0002.jpg");
    saveScreenshot(&view, QStringLiteral("batch-rename"));

    view.findChild<PrimaryToolActionButton*>("batch-rename-action")->click();
    ASSERT_TRUE(RealWait::until([&] { return !view.model()->state().isProcessing; }));
    ASSERT_NE(view.resultCard(), nullptr);
    EXPECT_EQ(QFileInfo(view.model()->state().results.first()).fileName(), u"0002.jpg");
    // The four files without IMG_ in their names are recorded too, which makes six records and not
    // two.
    EXPECT_EQ(history.mainContext().fetchAll().size(), 6);
}

// 1.txt renamed to 2.txt while 2.txt is in the batch: the preview flags both, the note says
// which files clash, and the run is refused before anything is written. A drop replaces the
// list; the run shows its progress row while it goes.
TEST(BatchRenameView, FlagsNamesTheBatchWouldShareAndTakesDrops)
{
    RenameScreen screen;
    QTemporaryDir& dir = screen.dir;
    BatchRenameView& view = screen.view;
    QStringList paths;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    // Both events keep a pointer to this object, so it has to outlive them.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so acceptance and the new paths can be
    // checked without waiting.
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    ASSERT_EQ(view.model()->state().paths, paths);

    view.findChild<QPushButton*>("batch-rename-mode-2")->click();
    // Replacing 1 with 2 turns 1.txt into 2.txt, while 2.txt and 3.txt hold no 1 and keep their
    // names. Rows 0 and 1 therefore share a name and row 2 does not.
    QTest::keyClicks(view.findChild<QLineEdit*>("batch-rename-find"), "1");
    QTest::keyClicks(view.findChild<QLineEdit*>("batch-rename-replace"), "2");
    EXPECT_EQ(view.findChild<QLabel*>("batch-rename-preview-0")->text(), u"2.txt");
    EXPECT_TRUE(view.findChild<QLabel*>("batch-rename-preview-0")->property("clashing").toBool());
    EXPECT_TRUE(view.findChild<QLabel*>("batch-rename-preview-1")->property("clashing").toBool());
    EXPECT_FALSE(view.findChild<QLabel*>("batch-rename-preview-2")->property("clashing").toBool());
    EXPECT_NE(view.findChild<QLabel*>("batch-rename-preview-clash-0"), nullptr);
    QLabel* note = view.findChild<QLabel*>("batch-rename-clash-note");
    ASSERT_TRUE(note->isVisibleTo(&view));
    EXPECT_TRUE(note->text().contains(u"1.txt") && note->text().contains(u"2.txt")) << note->text().toStdString();
    saveScreenshot(&view, QStringLiteral("batch-rename-clash"));
    auto* action = view.findChild<PrimaryToolActionButton*>("batch-rename-action");
    EXPECT_TRUE(action->isActionDisabled());
    // Calls the model directly because the button is disabled: the model has to refuse a clash by
    // itself and not lean on the screen.
    view.model()->rename();
    ASSERT_TRUE(view.model()->state().error);
    EXPECT_FALSE(view.model()->state().isProcessing) << "refused before a run";
    // Passes when the output folder was not created as well as when it exists but is empty.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("out"))).exists()
                 && !QDir(dir.filePath(QStringLiteral("out"))).isEmpty());
    view.model()->dismissError();

    // A replacement that makes the names unique again clears the flag.
    QTest::keyClicks(view.findChild<QLineEdit*>("batch-rename-replace"), "0");
    // The 0 is typed after the 2 already in the field, so the replacement is now 20 and the names
    // are 20.txt, 2.txt and 3.txt.
    EXPECT_FALSE(note->isVisibleTo(&view));
    EXPECT_FALSE(action->isActionDisabled());
    EXPECT_FALSE(view.findChild<QWidget*>("batch-rename-progress")->isVisibleTo(&view));
    action->click();
    ASSERT_TRUE(RealWait::until([&] { return !view.model()->state().isProcessing; }));
    EXPECT_EQ(view.model()->state().results.size(), 3);
}
