/*
 * Drives TextDiffScreenModel without widgets: the tests set the two texts or drop files, start a
 * comparison, wait for the outcome and then read state(). Comparisons and drops end
 * asynchronously, so each check on a result follows a wait: waitForComparison polls isComparing,
 * dropAndWait listens for dropFinished. The later tests need no model object, since report notes
 * and side-by-side rows come from static functions fed with a summary that TextDiffService
 * computes directly. Expected messages are built with AppLocalization, so they follow the language
 * in use.
 */
#include "Features/Conversion/TextDiff/TextDiffScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Support/RealWait.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Side = TextDiffScreenModel::Side;

// The condition also holds when nothing was started, so call compare() first. True means that no
// comparison is running, not that one succeeded; callers look at diffSummary or message for that.
bool waitForComparison(const TextDiffScreenModel& model)
{
    return RealWait::until([&] { return !model.state().isComparing; });
}

// Drops `path` on a side and waits until the read has ended.
void dropAndWait(TextDiffScreenModel& model, Side side, const QString& path)
{
    // The spy is connected before the drop, so a signal emitted while dropFile() is still running
    // is recorded too.
    QSignalSpy finished(&model, &TextDiffScreenModel::dropFinished);
    model.dropFile(side, path);
    // A fatal assertion needs a void function and leaves this helper alone; the calling test runs
    // on after a timeout.
    ASSERT_TRUE(RealWait::forSignal(finished));
}

// Returns the full path of the written file. The local QFile closes and flushes when it goes out
// of scope, so the bytes are on disk before a caller can use the path. EXPECT stands here because
// ASSERT cannot be used in a function that returns a value.
QString writeDiffFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

} // namespace

TEST(TextDiffScreenModelTest, ComparesOnAWorkerAndCopiesTheReport)
{
    TextDiffScreenModel model;
    EXPECT_FALSE(model.canCompare());
    model.compare(); // both empty: nothing happens
    EXPECT_FALSE(model.state().isComparing);

    model.setText(Side::Original, QStringLiteral("a\nb\n"));
    EXPECT_TRUE(model.canCompare()) << "one text is enough";
    model.setText(Side::Modified, QStringLiteral("a\nx\n"));
    model.compare();
    // The flag has to be up as soon as compare() returns; otherwise the wait below could end
    // before the work had begun.
    EXPECT_TRUE(model.state().isComparing);
    ASSERT_TRUE(waitForComparison(model));
    ASSERT_TRUE(model.state().diffSummary);
    EXPECT_EQ(model.state().diffSummary->addedCount, 1);

    // Editing and clearing leave the result until the next comparison.
    model.clear(Side::Original);
    EXPECT_TRUE(model.state().diffSummary);

    // "a" is unchanged, "b" deleted and "x" added, hence one of each in the summary line. The
    // prefixes are two characters wide, so the unchanged line starts with two spaces.
    const QString expected = QStringLiteral("=== ") + AppLocalization::string(QStringLiteral("text-diff.report-title"))
                             + QStringLiteral(" ===\n")
                             + AppLocalization::format(QStringLiteral("text-diff.report-summary-format"), {1, 1, 1})
                             + QStringLiteral("\n\n  a\n- b\n+ x\n");
    EXPECT_EQ(TextDiffScreenModel::report(*model.state().diffSummary), expected);

    model.setCopiedResetInterval(50);
    model.copyReport();
    // The original text is already empty here, so a match shows that the copied report comes from
    // the kept summary and not from the current texts.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_TRUE(model.state().copiedReport);
    EXPECT_TRUE(RealWait::until([&] { return !model.state().copiedReport; }));
}

TEST(TextDiffScreenModelTest, ANewerComparisonWinsAndCancelKeepsTheOldResult)
{
    TextDiffScreenModel model;
    QStringList big;
    // 60,000 lines with 997 distinct values give the worker enough to do that the next compare()
    // can overtake it.
    for (int k = 0; k < 60000; ++k)
        big << QString::number(k % 997) + QStringLiteral(" line");
    model.setText(Side::Original, big.join(u'\n'));
    model.setText(Side::Modified, QStringLiteral("tiny"));
    model.compare();
    model.setText(Side::Original, QStringLiteral("tiny"));
    model.compare();
    ASSERT_TRUE(waitForComparison(model));
    ASSERT_TRUE(model.state().diffSummary);
    // "tiny" is no line of the big text, so the first comparison would report 0 unchanged lines; 1
    // can come from the second alone.
    EXPECT_EQ(model.state().diffSummary->unchangedCount, 1) << "the later texts' result";
    EXPECT_EQ(model.state().resultGeneration, 1) << "the replaced comparison never lands";
    // Runs the event loop for a while, which gives a late result of the replaced comparison the
    // chance to arrive. The generation would then be 2.
    QTest::qWait(50);
    EXPECT_EQ(model.state().resultGeneration, 1);

    model.setText(Side::Modified, big.join(u'\n'));
    model.compare();
    model.cancelComparison();
    EXPECT_FALSE(model.state().isComparing);
    // Had the cancelled comparison of "tiny" with the big text landed during this wait, the count
    // below would be 0.
    QTest::qWait(50);
    EXPECT_EQ(model.state().diffSummary->unchangedCount, 1) << "a cancelled comparison changes nothing";
}

TEST(TextDiffScreenModelTest, LimitsGiveAMessage)
{
    TextDiffLimits limits;
    limits.maxLinesPerSide = 3;
    TextDiffScreenModel model(nullptr, TextDiffService(limits));
    // Four lines against a limit of three, with the other side left empty: one side over the limit
    // is enough to refuse the comparison.
    model.setText(Side::Original, QStringLiteral("1\n2\n3\n4"));
    model.compare();
    ASSERT_TRUE(waitForComparison(model));
    EXPECT_FALSE(model.state().diffSummary);
    EXPECT_EQ(model.state().message, AppLocalization::string(QStringLiteral("text-diff.limit.too-many-lines")));
}

TEST(TextDiffScreenModelTest, DroppedFilesReplaceTheTextWhenTheyRead)
{
    QTemporaryDir dir;
    const QString chinese = QStringLiteral("中文文本\n第二行");
    const QByteArray gb = QByteArray("\xD6\xD0\xCE\xC4\xCE\xC4\xB1\xBE", 8); // "中文文本" in GB 18030
    // Nothing writes to this pipe, so a plain blocking open for reading would hang. The drop must
    // end all the same, or dropAndWait times out.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TextDiffLimits limits;
    limits.maxCharactersPerSide = 64;

    struct Case {
        const char* name;
        QString path;
        std::optional<QString> text; // none: the side keeps its text
        bool message = false;
    };
    // Byte arrays with zero bytes are given explicit lengths, because a C string would stop at the
    // first zero: "h\0i\0" is 4 bytes, "hi" in little-endian UTF-16. The last file has 65
    // characters, one above the limit of 64, and is the one case that expects a message; the other
    // refused drops leave the message unset.
    const std::vector<Case> cases{
        {"UTF-8", writeDiffFixture(dir, "u.txt", chinese.toUtf8()), chinese},
        {"UTF-8 with a byte-order mark", writeDiffFixture(dir, "b.txt", "\xEF\xBB\xBF" + chinese.toUtf8()), chinese},
        {"UTF-16 with a byte-order mark",
         writeDiffFixture(dir, "w.txt", QByteArray("\xFF\xFE", 2) + QByteArray("h\0i\0", 4)), QStringLiteral("hi")},
        {"GB 18030", writeDiffFixture(dir, "g.txt", gb), QStringLiteral("中文文本")},
        {"valid in neither", writeDiffFixture(dir, "x.bin", QByteArray("\xFF\xFF\xFF", 3)), std::nullopt},
        {"a pipe", fifo, std::nullopt},
        {"a folder", dir.path(), std::nullopt},
        {"a missing file", dir.filePath(QStringLiteral("gone.txt")), std::nullopt},
        {"too large", writeDiffFixture(dir, "big.txt", QByteArray(65, 'x')), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case keeps a text or message of the previous drop from passing
        // for this one's result.
        TextDiffScreenModel model(nullptr, TextDiffService(limits));
        model.setText(Side::Modified, QStringLiteral("before"));
        dropAndWait(model, Side::Modified, c.path);
        EXPECT_EQ(model.state().modifiedText, c.text.value_or(QStringLiteral("before")));
        EXPECT_TRUE(model.state().originalText.isEmpty());
        EXPECT_EQ(model.state().message.has_value(), c.message);
    }
}

TEST(TextDiffScreenModelTest, LineBreakNotes)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    const TextDiffService service;
    EXPECT_EQ(TextDiffScreenModel::lineBreaksNote(
                  service.computeDiff(QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb\n"))),
              AppLocalization::format(QStringLiteral("text-diff.line-breaks-only-format"),
                                      {AppLocalization::string(QStringLiteral("text-diff.breaks.crlf")),
                                       AppLocalization::string(QStringLiteral("text-diff.breaks.lf"))}));
    // The lines are equal and just the modified text ends with a break, so the note names that
    // side. The next check has lines that differ, which gives no note at all.
    EXPECT_EQ(TextDiffScreenModel::lineBreaksNote(service.computeDiff(QStringLiteral("a"), QStringLiteral("a\n"))),
              AppLocalization::string(QStringLiteral("text-diff.final-line-break-only-modified")));
    EXPECT_FALSE(
        TextDiffScreenModel::lineBreaksNote(service.computeDiff(QStringLiteral("a\n"), QStringLiteral("b\n"))));
}

TEST(TextDiffScreenModelTest, SideBySideRowsPairChangedLines)
{
    const DiffSummary summary =
        TextDiffService().computeDiff(QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nx\nd\ny\nz"));
    // a | a, b/c deleted beside x added, c alone, d | d, then y and z alone on the right.
    const QList<SideBySideRow> expected{{0, 0},           {1, 3}, {2, std::nullopt}, {4, 4}, {std::nullopt, 5},
                                        {std::nullopt, 6}};
    // The rows hold indexes into these seven lines: a, -b, -c, +x, d, +y, +z. An unchanged line
    // has its index on both sides, as d has 4 and 4. Deletions and additions of one stretch pair
    // up in order, so b (1) stands beside x (3) and c (2) stays alone.
    ASSERT_EQ(summary.lines.size(), 7);
    EXPECT_EQ(TextDiffScreenModel::sideBySideRows(summary), expected);
}
