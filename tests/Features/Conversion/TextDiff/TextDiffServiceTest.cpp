/*
 * Checks TextDiffService::computeDiff in three ways: against results written by hand, against a
 * slow reference implementation, and against the common subsequence length that the dtl library
 * finds. Summaries are first reduced to PlainDiffLine values, which leave out the random ids and
 * can be compared as whole vectors. expectWellFormed adds the rules that hold for a summary
 * whichever method produced it. The remaining tests cover line-break differences, large inputs,
 * limits, cancellation and the raw names of line types.
 */
#include "Features/Conversion/TextDiff/TextDiffService.h"

#include <dtl/dtl.hpp>
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// A result line without its id: kind, text, old and new number (0 when absent).
struct PlainDiffLine {
    DiffLineType type;
    QString text;
    qint64 oldNumber;
    qint64 newNumber;
    // QString equality is by code unit, so two canonically equivalent spellings count as different
    // here. That is how a test notices which text's form a result line carries.
    friend bool operator==(const PlainDiffLine&, const PlainDiffLine&) = default;
};

// Zero can stand for an absent number because line numbers start at 1.
std::vector<PlainDiffLine> plainLines(const DiffSummary& summary)
{
    std::vector<PlainDiffLine> plain;
    for (const DiffLine& line : summary.lines)
        plain.push_back(
            {line.type, line.text.toString(), line.oldLineNumber.value_or(0), line.newLineNumber.value_or(0)});
    return plain;
}

PlainDiffLine same(const QString& text, qint64 oldNumber, qint64 newNumber)
{
    return {DiffLineType::Unchanged, text, oldNumber, newNumber};
}
PlainDiffLine gone(const QString& text, qint64 oldNumber)
{
    return {DiffLineType::Deleted, text, oldNumber, 0};
}
PlainDiffLine added(const QString& text, qint64 newNumber)
{
    return {DiffLineType::Added, text, 0, newNumber};
}

// The comparison written out as literally as it is described: a full table of 64-bit cells
// and the walk back from the ends, one rule after the other, then one reversal.
std::vector<PlainDiffLine> literalReference(const QString& original, const QString& modified)
{
    // Splitting uses the service's own function, so this reference checks the comparison alone.
    // Line separators are covered by ComparesTheDescribedCases.
    const QStringList a = TextDiffService::splitLines(original);
    const QStringList b = TextDiffService::splitLines(modified);
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    auto equal = [&](qsizetype i, qsizetype j) {
        return a[i].normalized(QString::NormalizationForm_C) == b[j].normalized(QString::NormalizationForm_C);
    };
    // Cell [i][j] holds the length of the longest common subsequence of the first i lines of a and
    // the first j lines of b. Row 0 and column 0 stay 0 for an empty prefix, which is why the line
    // indexes are one less than the cell indexes. Both lines are normalized again for each cell,
    // so this suits short texts.
    std::vector<std::vector<qint64>> table(size_t(m + 1), std::vector<qint64>(size_t(n + 1), 0));
    for (qsizetype i = 1; i <= m; ++i)
        for (qsizetype j = 1; j <= n; ++j)
            table[i][j] = equal(i - 1, j - 1) ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    std::vector<PlainDiffLine> lines;
    qsizetype i = m;
    qsizetype j = n;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && equal(i - 1, j - 1)) {
            // The text comes from a, so an equivalent line keeps the original's spelling. i and j
            // are already line numbers counted from 1.
            lines.push_back(same(a[i - 1], i, j));
            --i;
            --j;
        } else if (j > 0 && (i == 0 || table[i][j - 1] >= table[i - 1][j])) {
            lines.push_back(added(b[j - 1], j));
            --j;
        } else {
            lines.push_back(gone(a[i - 1], i));
            --i;
        }
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// The summary's own rules: counts match the lines, numbering runs without gaps on both
// sides and covers both texts, and within a changed stretch no deletion follows an addition.
void expectWellFormed(const DiffSummary& summary, qsizetype oldCount, qsizetype newCount)
{
    qint64 nextOld = 1, nextNew = 1, added = 0, deleted = 0, unchanged = 0;
    // A stretch runs from one unchanged line to the next, so an unchanged line alone resets this
    // flag.
    bool addedInStretch = false;
    QSet<QUuid> ids;
    for (const DiffLine& line : summary.lines) {
        ids.insert(line.id);
        switch (line.type) {
        case DiffLineType::Unchanged:
            ASSERT_EQ(line.oldLineNumber, nextOld++);
            ASSERT_EQ(line.newLineNumber, nextNew++);
            ++unchanged;
            addedInStretch = false;
            break;
        case DiffLineType::Deleted:
            ASSERT_EQ(line.oldLineNumber, nextOld++);
            ASSERT_FALSE(line.newLineNumber.has_value());
            ASSERT_FALSE(addedInStretch) << "a deletion after an addition";
            ++deleted;
            break;
        case DiffLineType::Added:
            ASSERT_FALSE(line.oldLineNumber.has_value());
            ASSERT_EQ(line.newLineNumber, nextNew++);
            ++added;
            addedInStretch = true;
            break;
        }
    }
    // Both counters start at 1 and point to the next expected number, so one less is the count of
    // lines seen. Together with the gapless numbering this proves that no line of either text was
    // dropped or repeated.
    EXPECT_EQ(nextOld - 1, oldCount);
    EXPECT_EQ(nextNew - 1, newCount);
    EXPECT_EQ(summary.addedCount, added);
    EXPECT_EQ(summary.deletedCount, deleted);
    EXPECT_EQ(summary.unchangedCount, unchanged);
    // A set swallows duplicates, so a repeated id would make it smaller than the list.
    EXPECT_EQ(ids.size(), summary.lines.size()) << "every line has its own id";
}

// dtl compares the strings byte by byte and knows nothing of canonical equivalence, so callers
// pass lines already in normal form C. compose() does the work and has to run before getLcs() is
// read.
qsizetype independentLcsLength(const QStringList& a, const QStringList& b)
{
    std::vector<std::string> left, right;
    for (const QString& line : a)
        left.push_back(line.toStdString());
    for (const QString& line : b)
        right.push_back(line.toStdString());
    dtl::Diff<std::string> diff(left, right);
    diff.compose();
    return diff.getLcs().getSequence().size();
}

} // namespace

TEST(TextDiffServiceTest, ComparesTheDescribedCases)
{
    // The same word in two spellings: four code units with the composed letter, five with a
    // combining accent. They become equal after normalization to form C.
    const QString nfcE = QStringLiteral("caf\u00E9");
    const QString nfdE = QStringLiteral("cafe\u0301");
    struct Case {
        const char* name;
        QString original;
        QString modified;
        std::vector<PlainDiffLine> expected;
    };
    // Within a changed stretch the deletions are listed before the additions. Where several
    // longest common subsequences exist, the expected lines fix which one is chosen: for the
    // swapped lines either "a" or "b" could stay, and "b" is the one kept. A final line break
    // opens no further line, so "a\n\n" has two lines, "a" and an empty one.
    const std::vector<Case> cases{
        {"one line replaced", "a\nb\nc", "a\nx\nc", {same("a", 1, 1), gone("b", 2), added("x", 2), same("c", 3, 3)}},
        {"swapped lines", "a\nb", "b\na", {gone("a", 1), same("b", 2, 1), added("a", 2)}},
        {"nothing in common", "a\nb", "c\nd", {gone("a", 1), gone("b", 2), added("c", 1), added("d", 2)}},
        {"two empty texts", "", "", {}},
        {"empty original", "", "x", {added("x", 1)}},
        {"a final line feed ends the last line", "a\n", "a", {same("a", 1, 1)}},
        {"an empty last line the user wrote", "a\n\n", "a\n", {same("a", 1, 1), gone("", 2)}},
        {"CR LF is one break", "a\r\nb", "a\nb", {same("a", 1, 1), same("b", 2, 2)}},
        {"CR then LF apart", "a\r\rb", "a\n\nb", {same("a", 1, 1), same("", 2, 2), same("b", 3, 3)}},
        {"trailing space, case and tab differ",
         "a \nB\n\tc",
         "a\nb\nc",
         {gone("a ", 1), gone("B", 2), gone("\tc", 3), added("a", 1), added("b", 2), added("c", 3)}},
        {"canonical equivalence, original's form kept", nfcE, nfdE, {same(nfcE, 1, 1)}},
        {"every separator of the newline set",
         QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f\rg"),
         QStringLiteral("a\nb\nc\nd\ne\nf\ng"),
         {same("a", 1, 1), same("b", 2, 2), same("c", 3, 3), same("d", 4, 4), same("e", 5, 5), same("f", 6, 6),
          same("g", 7, 7)}},
        {"identical texts", "p\nq\nr", "p\nq\nr", {same("p", 1, 1), same("q", 2, 2), same("r", 3, 3)}},
    };
    const TextDiffService service;
    for (const Case& c : cases) {
        // Each method must give exactly the listed lines here, ties included. The random test asks
        // less of the linear method: a result of the right length.
        for (TextDiffService::Method method :
             {TextDiffService::Method::Automatic, TextDiffService::Method::Table, TextDiffService::Method::Linear}) {
            SCOPED_TRACE(std::string(c.name) + " / method " + std::to_string(int(method)));
            const DiffSummary summary = service.computeDiff(c.original, c.modified, CancellationToken(), method);
            EXPECT_EQ(plainLines(summary), c.expected);
            expectWellFormed(summary, TextDiffService::splitLines(c.original).size(),
                             TextDiffService::splitLines(c.modified).size());
        }
    }
}

TEST(TextDiffServiceTest, TextsThatDifferOnlyInLineBreaksSaySo)
{
    using Breaks = DiffTextLines::Breaks;
    // The cases show what the flags stand for: the first is set by LF, the second by CR LF, the
    // fifth by a break at the very end. The pair holds the original's flags, then the modified
    // text's. No pair is expected when the breaks agree, even if the spelling of a line differs,
    // or when the lines themselves differ.
    const struct {
        const char* name;
        QString original;
        QString modified;
        std::optional<std::pair<Breaks, Breaks>> expected;
    } cases[] = {
        {"Windows and Linux line breaks", "a\r\nb\r\n", "a\nb\n",
         std::pair(Breaks{false, true, false, false, true}, Breaks{true, false, false, false, true})},
        {"a final line break only", "a\nb\n", "a\nb",
         std::pair(Breaks{true, false, false, false, true}, Breaks{true, false, false, false, false})},
        {"the same text", "a\nb", "a\nb", std::nullopt},
        {"lines that differ too", "a\r\nb", "a\nc", std::nullopt},
        {"only the normal form differs", QStringLiteral("caf\u00E9\n"), QStringLiteral("cafe\u0301\n"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiffSummary summary = TextDiffService().computeDiff(c.original, c.modified);
        EXPECT_EQ(summary.lineBreaksOnly, c.expected);
    }
}

TEST(TextDiffServiceTest, RandomTextsGiveALongestCommonSubsequenceOnEveryPath)
{
    // A fixed seed gives the same texts on each run, so a failing round can be repeated.
    QRandomGenerator random(20261216);
    const TextDiffService service;
    // So few different lines make repeats and ties frequent. "a " must stay apart from "a", while
    // the last two entries are one line after normalization, which leaves seven distinct lines out
    // of eight.
    const QStringList alphabet{"a", "b", "c", "d", "", "a ", QStringLiteral("\u00E9"), QStringLiteral("e\u0301")};
    auto randomText = [&](int maxLines) {
        QStringList lines;
        // bounded() excludes its upper end, hence the + 1: the count runs from 0 to maxLines.
        const int count = int(random.bounded(maxLines + 1));
        for (int k = 0; k < count; ++k)
            lines << alphabet[random.bounded(int(alphabet.size()))];
        return lines.join(u'\n');
    };
    // Every third round allows up to 40 lines a side, the others up to 9, so 200 of the 600 rounds
    // use the longer texts.
    for (int round = 0; round < 600; ++round) {
        const QString original = randomText(round % 3 == 0 ? 40 : 9);
        const QString modified = randomText(round % 3 == 0 ? 40 : 9);
        SCOPED_TRACE(("original: " + original + " | modified: " + modified).toStdString());
        // The texts are split again because the generated list can be longer than what the service
        // sees: "a" and "" join to "a\n", which is one line.
        const QStringList a = TextDiffService::splitLines(original);
        const QStringList b = TextDiffService::splitLines(modified);
        QStringList normalA, normalB;
        for (const QString& line : a)
            normalA << line.normalized(QString::NormalizationForm_C);
        for (const QString& line : b)
            normalB << line.normalized(QString::NormalizationForm_C);
        const qsizetype lcs = independentLcsLength(normalA, normalB);

        const DiffSummary table =
            service.computeDiff(original, modified, CancellationToken(), TextDiffService::Method::Table);
        // The table method has to agree with the reference line by line, including its choice
        // among equally long subsequences.
        ASSERT_EQ(plainLines(table), literalReference(original, modified));
        for (TextDiffService::Method method : {TextDiffService::Method::Table, TextDiffService::Method::Linear}) {
            const DiffSummary summary = service.computeDiff(original, modified, CancellationToken(), method);
            expectWellFormed(summary, a.size(), b.size());
            // Equal length is what both methods owe; which of several longest subsequences the
            // linear one picks is left open.
            ASSERT_EQ(summary.unchangedCount, lcs);
            // The unchanged lines really are common lines.
            for (const DiffLine& line : summary.lines) {
                if (line.type == DiffLineType::Unchanged) {
                    // Line numbers count from 1, list indexes from 0. Comparing the normalized
                    // lists lets a composed letter match its decomposed form.
                    ASSERT_EQ(normalA[*line.oldLineNumber - 1], normalB[*line.newLineNumber - 1]);
                }
            }
        }
    }
}

TEST(TextDiffServiceTest, LargeInputsTakeTheLinearPathWithinTheirLimits)
{
    // 20,000 lines a side would need a table of 400 M cells; the cap sends them down the
    // linear path, which still finds every common line.
    QStringList oldLines, newLines;
    // k % 100 == 7 holds for 7, 107 and so on, 200 times in 20,000 lines. Each of them is one
    // deletion and one addition.
    for (int k = 0; k < 20000; ++k) {
        oldLines << QStringLiteral("line %1").arg(k);
        newLines << (k % 100 == 7 ? QStringLiteral("changed %1").arg(k) : QStringLiteral("line %1").arg(k));
    }
    newLines.insert(5, QStringLiteral("line 3"));
    const DiffSummary summary = TextDiffService().computeDiff(oldLines.join(u'\n'), newLines.join(u'\n'));
    expectWellFormed(summary, oldLines.size(), newLines.size());
    EXPECT_EQ(summary.unchangedCount, 20000 - 200);
    EXPECT_EQ(summary.deletedCount, 200);
    EXPECT_EQ(summary.addedCount, 201);
}

TEST(TextDiffServiceTest, RefusesInputsBeyondItsLimitsAndStopsWhenCancelled)
{
    TextDiffLimits limits;
    limits.maxCharactersPerSide = 100;
    limits.maxLinesPerSide = 10;
    // Six distinct lines in reverse order have one line in common at most, so turning one text
    // into the other takes 5 deletions and 5 additions. These 10 edits exceed the 4 allowed here.
    limits.maxEditDistance = 4;
    limits.maxTableCells = 4; // everything but tiny texts takes the linear path
    const TextDiffService service(limits);
    // Turns the exception into a value that can be compared; none means that the comparison ran
    // through. Exceptions of another type pass on and fail the test.
    auto kindOf = [&](const QString& original, const QString& modified) -> std::optional<TextDiffLimitExceeded::Kind> {
        try {
            service.computeDiff(original, modified);
        } catch (const TextDiffLimitExceeded& e) {
            return e.kind();
        }
        return std::nullopt;
    };
    // One character above the limit of 100. The next input is 11 characters long, so it passes
    // this limit and fails on its 11 empty lines; ten lines are still accepted.
    EXPECT_EQ(kindOf(QString(101, u'x'), QString()), TextDiffLimitExceeded::Kind::TextTooLong);
    EXPECT_EQ(kindOf(QString(), QString(11, u'\n')), TextDiffLimitExceeded::Kind::TooManyLines);
    EXPECT_EQ(kindOf(QString(), QStringLiteral("l\n").repeated(10)), std::nullopt) << "ten lines, each ended";
    // Lines shared by both texts in another order: many edits, all between common lines.
    EXPECT_EQ(kindOf("a\nb\nc\nd\ne\nf", "f\ne\nd\nc\nb\na"), TextDiffLimitExceeded::Kind::TooManyChanges);
    // Lines found in one text only are set aside before the distance counts.
    EXPECT_EQ(kindOf("a\nb\nc\nd\ne\nf", "u\nv\nw\nx\ny\nz"), std::nullopt);
    EXPECT_EQ(kindOf("a\nb\nc", "a\nb\nc"), std::nullopt);

    CancellationToken token;
    // Cancelling before the call keeps the check free of timing: even texts this small must end in
    // the exception and not in a summary.
    token.cancel();
    EXPECT_THROW(TextDiffService().computeDiff("a\nb", "b\na", token), OperationCancelled);
}

TEST(TextDiffServiceTest, LineTypeRawValues)
{
    // The round trip over allCases() catches a type whose name cannot be read back. The fixed
    // "added" below guards the name itself, which the round trip would let change, and the lookup
    // is case-sensitive.
    for (DiffLineType type : DiffLineTypes::allCases())
        EXPECT_EQ(DiffLineTypes::fromRawValue(DiffLineTypes::rawValue(type)), type);
    EXPECT_EQ(DiffLineTypes::rawValue(DiffLineType::Added), QStringLiteral("added"));
    EXPECT_EQ(DiffLineTypes::fromRawValue(u"Added"), std::nullopt);
}
