/*
 * Exercises TextDiffView through its widgets, with typed texts, clicks and synthetic drops, and
 * checks what the widgets show as well as the state of the model behind them. Child widgets are
 * looked up by object name, so those names are part of what the tests rely on. Comparisons and
 * file drops finish later and are waited for, while mode changes, clearing and dropped text are
 * checked straight after the action.
 */
#include "Features/Conversion/TextDiff/TextDiffView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/TextDiff/TextDiffLineListModel.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Plays a drag that enters the widget and is let go at its centre. The enter event comes first
// because Qt expects a target to accept the drag before it gets the drop. sendEvent() delivers
// before it returns, so both events can live on the stack; the mime data stays the caller's and
// must last until then.
void dropOn(QWidget* target, QMimeData* mime)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

TEST(TextDiffViewTest, ComparesTypedTextsAndShowsBothModes)
{
    // Going through the router also checks that the "text-diff" destination leads to this view.
    // The unique_ptr owns the widget; view is just a typed pointer to it.
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(QStringLiteral("text-diff")));
    auto* view = qobject_cast<TextDiffView*>(screen.get());
    ASSERT_TRUE(view);
    view->resize(1000, 1100);
    // Children of a window that is not shown report isVisible() as false, so the visibility checks
    // below depend on this call.
    view->show();
    auto* original = view->findChild<QPlainTextEdit*>(QStringLiteral("text-diff-original-editor"));
    auto* modified = view->findChild<QPlainTextEdit*>(QStringLiteral("text-diff-modified-editor"));
    auto* compare = view->findChild<PrimaryToolActionButton*>(QStringLiteral("text-diff-compare-button"));
    EXPECT_TRUE(compare->isActionDisabled());
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("text-diff-result"))->isVisible());

    // Windows line ends typed into the editor count as one break each.
    original->setPlainText(QStringLiteral("title\r\nkeep\r\nold line\r\nend"));
    modified->setPlainText(QStringLiteral("title\nkeep\nnew line\nanother\nend"));
    EXPECT_FALSE(compare->isActionDisabled());
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("text-diff-original-clear"))->isVisible());
    // The click merely starts the comparison. The summary pointer stays null until a result
    // arrives, which makes it the thing to wait for.
    compare->click();
    ASSERT_TRUE(RealWait::until([&] { return view->model()->state().diffSummary != nullptr; }));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("text-diff-added-count"))->text(),
              AppLocalization::format(QStringLiteral("text-diff.added-lines-format"), {2}));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("text-diff-unchanged-count"))->text(),
              AppLocalization::format(QStringLiteral("text-diff.unchanged-lines-format"), {3}));
    auto* list = view->findChild<QListView*>(QStringLiteral("text-diff-line-list"));
    // Three unchanged lines, one deletion and two additions make six rows. The deletion precedes
    // the additions, so "old line" is at index 2, after "title" and "keep".
    EXPECT_EQ(list->model()->rowCount(), 6);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QStringLiteral("- old line"));
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("text-diff-copy-button"))->isVisible());
    QCoreApplication::processEvents(); // let the layouts settle before the picture
    // A label narrower than its size hint would cut off its text.
    EXPECT_GE(view->findChild<QLabel*>(QStringLiteral("text-diff-added-count"))->width(),
              view->findChild<QLabel*>(QStringLiteral("text-diff-added-count"))->sizeHint().width());
    saveScreenshot(view, QStringLiteral("text-diff-unified"));

    view->findChild<QPushButton*>(QStringLiteral("text-diff-mode-sideBySide"))->click();
    EXPECT_EQ(view->model()->state().viewMode, DiffViewMode::SideBySide);
    // The same result takes five rows here, because "old line" and "new line" share one and
    // "another" stands alone on the right. The rows change on the click itself, without a new
    // comparison.
    EXPECT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QStringLiteral("- old line | + new line"));
    QCoreApplication::processEvents();
    saveScreenshot(view, QStringLiteral("text-diff-side-by-side"));

    // Clearing a text leaves the result until the next comparison.
    view->findChild<QPushButton*>(QStringLiteral("text-diff-original-clear"))->click();
    EXPECT_TRUE(original->toPlainText().isEmpty());
    EXPECT_EQ(list->model()->rowCount(), 5);
}

TEST(TextDiffViewTest, DropsReplaceAPanelsText)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("dropped.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("从文件来的\n文本").toUtf8());
    // Closing writes out the buffered bytes, so the view reads the complete file.
    file.close();

    TextDiffView view;
    view.resize(1000, 800);
    view.show();
    auto* original = view.findChild<QPlainTextEdit*>(QStringLiteral("text-diff-original-editor"));
    original->setPlainText(QStringLiteral("typed"));

    // Connected before the drop, because the file is read asynchronously and the signal marks the
    // end of that read.
    QSignalSpy dropped(view.model(), &TextDiffScreenModel::dropFinished);
    QMimeData files;
    // The second address names a file that does not exist. With several files dropped, the first
    // one supplies the text.
    files.setUrls(
        {QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("second.txt")))});
    // A text edit receives drops through its viewport. The view has to handle them ahead of the
    // editor's own insertion, or "typed" would still be there next to the new text.
    dropOn(original->viewport(), &files);
    ASSERT_TRUE(RealWait::forSignal(dropped));
    EXPECT_EQ(original->toPlainText(), QStringLiteral("从文件来的\n文本"));

    auto* modified = view.findChild<QPlainTextEdit*>(QStringLiteral("text-diff-modified-editor"));
    modified->setPlainText(QStringLiteral("old"));
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    // This drop lands on the panel around the editor, not on the editor. Dropped text needs no
    // file to be read, so the result is checked without a wait.
    dropOn(view.findChild<QWidget*>(QStringLiteral("text-diff-modified-panel")), &text);
    EXPECT_EQ(modified->toPlainText(), QStringLiteral("dropped words")) << "the whole text is replaced";
}

TEST(TextDiffViewTest, TextsTooLongForAnEditorShowAnExcerptAndAreComparedWhole)
{
    TextDiffView view;
    view.resize(1000, 1100);
    view.show();
    auto* original = view.findChild<QPlainTextEdit*>(QStringLiteral("text-diff-original-editor"));
    auto* note = view.findChild<QLabel*>(QStringLiteral("text-diff-original-excerpt-note"));
    // One line of a megabyte, as a dropped file brings it: the editor holds its start only.
    const QString longLine = QString(1024 * 1024, u'x') + QStringLiteral("\nend\n");
    // Setting the text on the model, not in the editor, takes the path by which the view has to
    // follow a change made elsewhere.
    view.model()->setText(TextDiffScreenModel::Side::Original, longLine);
    view.model()->setText(TextDiffScreenModel::Side::Modified, QStringLiteral("end\n"));
    // Text entered in the editor becomes the model's text, so an editable excerpt could replace
    // the whole text with its shortened start.
    EXPECT_TRUE(original->isReadOnly());
    EXPECT_TRUE(note->isVisible());
    EXPECT_LT(original->document()->characterCount(), 1000);
    EXPECT_TRUE(original->toPlainText().startsWith(QString(TextDiffScreenModel::kExcerptLineCharacters, u'x') + u'…'));
    EXPECT_EQ(view.model()->state().originalText, longLine) << "the model keeps the whole text";
    view.findChild<PrimaryToolActionButton*>(QStringLiteral("text-diff-compare-button"))->click();
    ASSERT_TRUE(RealWait::until([&] { return view.model()->state().diffSummary != nullptr; }));
    // "end" is common to both texts, so the long line is the single deletion and comes first in
    // the list. Its full 1,048,576 characters show that the comparison used the model's text and
    // not the excerpt.
    EXPECT_EQ(view.model()->state().diffSummary->deletedCount, 1);
    EXPECT_EQ(view.model()->state().diffSummary->lines.first().text.size(), 1024 * 1024);
    // Two hundred thousand short lines likewise.
    view.model()->setText(TextDiffScreenModel::Side::Modified, QStringLiteral("line\n").repeated(200'000));
    auto* modified = view.findChild<QPlainTextEdit*>(QStringLiteral("text-diff-modified-editor"));
    EXPECT_TRUE(modified->isReadOnly());
    // The excerpt is cut by line count as well as by line length: out of 200,000 lines the editor
    // holds kExcerptLines blocks and one more.
    EXPECT_EQ(modified->blockCount(), TextDiffScreenModel::kExcerptLines + 1);
    // Cleared, the editor takes typing again.
    view.findChild<QPushButton*>(QStringLiteral("text-diff-original-clear"))->click();
    EXPECT_FALSE(original->isReadOnly());
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(original->toPlainText().isEmpty());
}
