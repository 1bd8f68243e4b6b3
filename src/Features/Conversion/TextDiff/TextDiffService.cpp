/*
 * Compares two texts line by line by turning lines into integer ids, finding a longest common
 * subsequence of the ids, and writing out what lies between the matches as deletions and
 * additions. computeDiff() checks the limits, trims the equal end, and takes the table or the
 * linear-space path. Both paths hand back pairs of line numbers in ascending order, and the
 * closing walk relies on that order. Limits and cancellation leave as exceptions, so no partial
 * summary gets out; the working data is local to each call.
 */
#include "Features/Conversion/TextDiff/TextDiffService.h"

#include "Core/Models/RawValue.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Two lines of either text get one id when their normalised forms are equal. Lines are looked
// at where they lie; only a line that normalisation changes is copied.
class DiffLineInterner {
public:
    // Numbers lines in order of first sight: x, y, x gives 0, 1, 0, and y, z from the second text
    // then gives 1, 2. Ids compare across texts only when the same object interned both. The map's
    // keys can point into the texts, so `lines` must outlive this object's use.
    std::vector<int> intern(const DiffTextLines& lines)
    {
        std::vector<int> ids;
        ids.reserve(size_t(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringView key = lines.at(i);
            // ASCII text is unchanged by normalisation, so such a line needs no copy.
            const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (!ascii) {
                QString normalized = key.toString().normalized(QString::NormalizationForm_C);
                if (normalized != key) {
                    m_normalized.push_back(std::move(normalized));
                    key = m_normalized.back();
                }
            }
            auto it = m_ids.constFind(key);
            if (it == m_ids.constEnd())
                it = m_ids.insert(key, int(m_ids.size()));
            ids.push_back(it.value());
        }
        return ids;
    }

private:
    QHash<QStringView, int> m_ids;
    std::deque<QString> m_normalized; // never moves its strings, so views into them hold
};

using DiffMatch = std::pair<int, int>; // 0-based old and new line of an unchanged line

// Longest common subsequence in linear space: the middle-snake bisection of the O(ND)
// method, with common ends taken first at every level.
class DiffBisection {
public:
    DiffBisection(const std::vector<int>& a, const std::vector<int>& b, const CancellationToken& token,
                  qint64 maxEditDistance)
        : m_a(a), m_b(b), m_token(token), m_maxEditDistance(maxEditDistance)
    {
    }

    std::vector<DiffMatch> run()
    {
        solve(0, int(m_a.size()), 0, int(m_b.size()), true);
        return std::move(m_matches);
    }

private:
    // Matches go out as common start, middle, common end, which keeps m_matches ascending without
    // a sort. [1, 2, 3] against [1, 4, 3] gives (0, 0), then a middle of 2 against 4 without a
    // match, then (2, 2).
    void solve(int a0, int a1, int b0, int b1, bool topLevel)
    {
        while (a0 < a1 && b0 < b1 && m_a[size_t(a0)] == m_b[size_t(b0)])
            m_matches.emplace_back(a0++, b0++);
        int suffix = 0;
        while (a1 - suffix > a0 && b1 - suffix > b0 && m_a[size_t(a1 - suffix - 1)] == m_b[size_t(b1 - suffix - 1)])
            ++suffix;
        if (a0 < a1 - suffix && b0 < b1 - suffix) {
            const auto [x, y] = split(a0, a1 - suffix, b0, b1 - suffix, topLevel);
            // Inner levels skip the token and distance checks: the whole distance has been
            // accepted by then, and computeDiff() checks the token again after matching.
            solve(a0, a0 + x, b0, b0 + y, false);
            solve(a0 + x, a1 - suffix, b0 + y, b1 - suffix, false);
        }
        for (int s = suffix; s > 0; --s)
            m_matches.emplace_back(a1 - s, b1 - s);
    }

    // Where a shortest edit script of a[a0, a1) and b[b0, b1) crosses its middle, relative to
    // (a0, b0). Both ranges are non-empty and differ at both ends.
    std::pair<int, int> split(int a0, int a1, int b0, int b1, bool topLevel)
    {
        const int n = a1 - a0;
        const int m = b1 - b0;
        // Each end has to cover only half of the longest script, rounded up. Two single, different
        // lines give maxD 1: round 0 finds no meeting and {1, 0} comes back, which leaves one side
        // empty in each half and ends the recursion.
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD + 2;
        // An entry holds the furthest x reached on diagonal k = x - y, stored at offset + k
        // because k can be negative; -1 marks a diagonal not yet reached. The backward array
        // counts x from the far end.
        std::vector<int> forward(size_t(length), -1);
        std::vector<int> backward(size_t(length), -1);
        // Seeding diagonal 1 with 0 makes round 0 start at x = 0 on diagonal 0 without a special
        // case.
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const int delta = n - m;
        // A script's length has the parity of delta, so for an odd delta the paths first meet in
        // the forward half of a round, otherwise in the backward half.
        const bool oddDelta = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            if (topLevel) {
                m_token.throwIfCancelled();
                // Entering round d means that no script of 2 * (d - 1) edits or fewer exists. With
                // the default 100,000 the throw comes at d = 50,001, when the distance is above
                // 100,000.
                if (2 * qint64(d) > m_maxEditDistance)
                    throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TooManyChanges);
            }
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1offset = offset + k1;
                // Arrives either from diagonal k1 + 1, which takes a line of b and keeps x, or
                // from k1 - 1, which takes a line of a and adds 1; the one that gets further wins.
                // At -d and d only one neighbour is usable.
                int x1 = (k1 == -d || (k1 != d && forward[size_t(k1offset - 1)] < forward[size_t(k1offset + 1)]))
                             ? forward[size_t(k1offset + 1)]
                             : forward[size_t(k1offset - 1)] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && m_a[size_t(a0 + x1)] == m_b[size_t(b0 + y1)]) {
                    ++x1;
                    ++y1;
                }
                forward[size_t(k1offset)] = x1;
                // A diagonal that ran off the grid cannot come back, so later rounds leave out
                // that end of the range.
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (oddDelta) {
                    // The same diagonal seen from the far end: with n = 7 and m = 4, delta is 3
                    // and forward diagonal 1 is backward diagonal 2. The paths meet when x1
                    // reaches n minus the backward x.
                    const int k2offset = offset + delta - k1;
                    if (k2offset >= 0 && k2offset < length && backward[size_t(k2offset)] != -1
                        && x1 >= n - backward[size_t(k2offset)])
                        return {x1, y1};
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2offset = offset + k2;
                int x2 = (k2 == -d || (k2 != d && backward[size_t(k2offset - 1)] < backward[size_t(k2offset + 1)]))
                             ? backward[size_t(k2offset + 1)]
                             : backward[size_t(k2offset - 1)] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && m_a[size_t(a0 + n - x2 - 1)] == m_b[size_t(b0 + m - y2 - 1)]) {
                    ++x2;
                    ++y2;
                }
                backward[size_t(k2offset)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!oddDelta) {
                    const int k1offset = offset + delta - k2;
                    if (k1offset >= 0 && k1offset < length && forward[size_t(k1offset)] != -1) {
                        const int x1 = forward[size_t(k1offset)];
                        const int y1 = offset + x1 - k1offset;
                        if (x1 >= n - x2)
                            return {x1, y1};
                    }
                }
            }
        }
        // Unreachable for non-empty ranges; splitting at the far end keeps the recursion finite.
        return {n, 0};
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    const CancellationToken& m_token;
    qint64 m_maxEditDistance;
    std::vector<DiffMatch> m_matches;
};

// The matches of the table walk over a[0, m) and b[0, n): the quadratic table of common
// subsequence lengths, walked back from the ends with ties going to the added line.
std::vector<DiffMatch> diffTableMatches(const std::vector<int>& a, const std::vector<int>& b, size_t m, size_t n,
                                        const CancellationToken& token)
{
    const size_t columns = n + 1;
    std::vector<std::int32_t> table((m + 1) * columns, 0);
    for (size_t i = 1; i <= m; ++i) {
        if ((i & 0xFF) == 0)
            token.throwIfCancelled();
        std::int32_t* row = &table[i * columns];
        const std::int32_t* above = row - columns;
        const int line = a[i - 1];
        for (size_t j = 1; j <= n; ++j)
            row[j] = line == b[j - 1] ? above[j - 1] + 1 : std::max(above[j], row[j - 1]);
    }
    std::vector<DiffMatch> matches;
    size_t i = m;
    size_t j = n;
    while (i > 0 && j > 0) {
        if (a[i - 1] == b[j - 1]) {
            matches.emplace_back(int(i - 1), int(j - 1));
            --i;
            --j;
        } else if (table[i * columns + j - 1] >= table[(i - 1) * columns + j]) {
            // A tie steps back over the added line. For a = [0, 1] and b = [1, 0] the walk goes
            // from (2, 2) to (2, 1) and matches id 1, so 0 is deleted before it and added after
            // it.
            --j;
        } else {
            --i;
        }
    }
    std::reverse(matches.begin(), matches.end());
    return matches;
}

// An LCS of a and b found on the lines both texts hold: a line found in only one text can
// never be common, and leaving it out makes the edit distance of very different texts small.
std::vector<DiffMatch> diffLinearMatches(const std::vector<int>& a, const std::vector<int>& b,
                                         const CancellationToken& token, qint64 maxEditDistance)
{
    const int idCount = 1
                        + std::max(a.empty() ? 0 : *std::max_element(a.begin(), a.end()),
                                   b.empty() ? 0 : *std::max_element(b.begin(), b.end()));
    std::vector<std::uint8_t> seen(size_t(idCount), 0);
    for (int id : a)
        seen[size_t(id)] |= 1;
    for (int id : b)
        seen[size_t(id)] |= 2;
    std::vector<int> keptA, keptB, indexA, indexB;
    for (size_t i = 0; i < a.size(); ++i)
        if (seen[size_t(a[i])] == 3) {
            keptA.push_back(a[i]);
            indexA.push_back(int(i));
        }
    for (size_t j = 0; j < b.size(); ++j)
        if (seen[size_t(b[j])] == 3) {
            keptB.push_back(b[j]);
            indexB.push_back(int(j));
        }
    std::vector<DiffMatch> matches = DiffBisection(keptA, keptB, token, maxEditDistance).run();
    // Kept positions become line numbers again: a = [0, 1, 2] and b = [2, 3, 0] keep [0, 2] and
    // [2, 0], and the match (1, 0) becomes (2, 0). indexA and indexB ascend, so the order of the
    // matches holds.
    for (DiffMatch& match : matches)
        match = {indexA[size_t(match.first)], indexB[size_t(match.second)]};
    return matches;
}

void appendDiffLine(DiffSummary& summary, DiffLineType type, qint64 oldIndex, qint64 newIndex)
{
    summary.lines.append(type, oldIndex, newIndex);
    switch (type) {
    case DiffLineType::Unchanged:
        ++summary.unchangedCount;
        break;
    case DiffLineType::Added:
        ++summary.addedCount;
        break;
    case DiffLineType::Deleted:
        ++summary.deletedCount;
        break;
    }
}

constexpr EnumText<TextDiffLimitExceeded::Kind> limitMessageKeys[] = {
    {TextDiffLimitExceeded::Kind::TextTooLong, u"text-diff.limit.text-too-long"},
    {TextDiffLimitExceeded::Kind::TooManyLines, u"text-diff.limit.too-many-lines"},
    {TextDiffLimitExceeded::Kind::TooManyChanges, u"text-diff.limit.too-many-changes"},
};

} // namespace

QString TextDiffLimitExceeded::messageKey() const
{
    return EnumTexts::text(limitMessageKeys, m_kind);
}

QStringList TextDiffService::splitLines(const QString& text)
{
    const DiffTextLines lines(text);
    QStringList list;
    for (qsizetype i = 0; i < lines.size(); ++i)
        list.append(lines.at(i).toString());
    return list;
}

DiffSummary TextDiffService::computeDiff(const QString& original, const QString& modified,
                                         const CancellationToken& token, Method method) const
{
    if (original.size() > m_limits.maxCharactersPerSide || modified.size() > m_limits.maxCharactersPerSide)
        throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TextTooLong);
    const auto oldLines = std::make_shared<const DiffTextLines>(original);
    const auto newLines = std::make_shared<const DiffTextLines>(modified);
    if (oldLines->size() > m_limits.maxLinesPerSide || newLines->size() > m_limits.maxLinesPerSide)
        throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TooManyLines);

    std::vector<int> a;
    std::vector<int> b;
    {
        DiffLineInterner interner;
        a = interner.intern(*oldLines);
        b = interner.intern(*newLines);
    }
    token.throwIfCancelled();

    // The walk back matches equal last lines first, so a common end is unchanged lines
    // whichever way the rest is aligned.
    size_t m = a.size();
    size_t n = b.size();
    while (m > 0 && n > 0 && a[m - 1] == b[n - 1]) {
        --m;
        --n;
    }

    // The extra row and column count too: 4,095 lines a side give 4,096 * 4,096 = 16,777,216
    // cells, exactly the default cap, and 4,096 lines a side take the linear path.
    const bool useTable =
        method == Method::Table
        || (method == Method::Automatic && double(m + 1) * double(n + 1) <= double(m_limits.maxTableCells));
    std::vector<DiffMatch> matches;
    if (useTable) {
        matches = diffTableMatches(a, b, m, n, token);
    } else {
        const std::vector<int> headA(a.begin(), a.begin() + qsizetype(m));
        const std::vector<int> headB(b.begin(), b.begin() + qsizetype(n));
        matches = diffLinearMatches(headA, headB, token, m_limits.maxEditDistance);
    }
    // The trimmed end follows all other matches, so the list stays ascending.
    for (size_t s = 0; s < a.size() - m; ++s)
        matches.emplace_back(int(m + s), int(n + s));
    token.throwIfCancelled();

    DiffSummary summary;
    summary.lines = DiffLineList(oldLines, newLines);
    summary.lines.reserve(qsizetype(a.size() + b.size() - matches.size()));
    int oldNext = 0;
    int newNext = 0;
    auto emitStretch = [&](int oldEnd, int newEnd) {
        for (; oldNext < oldEnd; ++oldNext)
            appendDiffLine(summary, DiffLineType::Deleted, oldNext, -1);
        for (; newNext < newEnd; ++newNext)
            appendDiffLine(summary, DiffLineType::Added, -1, newNext);
    };
    // Matches (0, 0) and (2, 2) between texts of three lines give unchanged 0, deleted 1, added 1,
    // unchanged 2. The two increments step over the matched line, or the next stretch would emit
    // it again.
    for (const auto& [i, j] : matches) {
        emitStretch(i, j);
        appendDiffLine(summary, DiffLineType::Unchanged, i, j);
        ++oldNext;
        ++newNext;
    }
    emitStretch(int(a.size()), int(b.size()));
    // Texts can differ with equal lines and equal breaks when only their canonical form differs;
    // comparing the breaks leaves lineBreaksOnly unset then.
    if (summary.addedCount == 0 && summary.deletedCount == 0 && original != modified
        && oldLines->breaks() != newLines->breaks())
        summary.lineBreaksOnly = std::pair(oldLines->breaks(), newLines->breaks());
    return summary;
}
