#include "Features/Conversion/TextDiff/TextDiffService.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

bool isDiffLineSeparator(char16_t c)
{
    return c == 0x000A || c == 0x000B || c == 0x000C || c == 0x000D || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// A version-4 UUID from the fast generator: a result line needs an identity, not a secret,
// and the system generator costs a call into the kernel per line.
QUuid diffLineUuid()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

// Two lines of either text get one id when their normalised forms are equal.
class DiffLineInterner {
public:
    std::vector<int> intern(const QStringList& lines)
    {
        std::vector<int> ids;
        ids.reserve(size_t(lines.size()));
        for (const QString& line : lines) {
            const QString key = line.normalized(QString::NormalizationForm_C);
            auto it = m_ids.constFind(key);
            if (it == m_ids.constEnd())
                it = m_ids.insert(key, int(m_ids.size()));
            ids.push_back(it.value());
        }
        return ids;
    }

private:
    QHash<QString, int> m_ids;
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
    void solve(int a0, int a1, int b0, int b1, bool topLevel)
    {
        while (a0 < a1 && b0 < b1 && m_a[size_t(a0)] == m_b[size_t(b0)])
            m_matches.emplace_back(a0++, b0++);
        int suffix = 0;
        while (a1 - suffix > a0 && b1 - suffix > b0 && m_a[size_t(a1 - suffix - 1)] == m_b[size_t(b1 - suffix - 1)])
            ++suffix;
        if (a0 < a1 - suffix && b0 < b1 - suffix) {
            const auto [x, y] = split(a0, a1 - suffix, b0, b1 - suffix, topLevel);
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
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD + 2;
        std::vector<int> forward(size_t(length), -1);
        std::vector<int> backward(size_t(length), -1);
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const int delta = n - m;
        const bool oddDelta = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            if (topLevel) {
                m_token.throwIfCancelled();
                if (2 * qint64(d) > m_maxEditDistance)
                    throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TooManyChanges);
            }
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1offset = offset + k1;
                int x1 = (k1 == -d || (k1 != d && forward[size_t(k1offset - 1)] < forward[size_t(k1offset + 1)]))
                             ? forward[size_t(k1offset + 1)]
                             : forward[size_t(k1offset - 1)] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && m_a[size_t(a0 + x1)] == m_b[size_t(b0 + y1)]) {
                    ++x1;
                    ++y1;
                }
                forward[size_t(k1offset)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (oddDelta) {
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
    const int idCount = 1 + std::max(a.empty() ? 0 : *std::max_element(a.begin(), a.end()),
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
    for (DiffMatch& match : matches)
        match = {indexA[size_t(match.first)], indexB[size_t(match.second)]};
    return matches;
}

void appendDiffLine(DiffSummary& summary, DiffLineType type, const QString& text, std::optional<qint64> oldNumber,
                    std::optional<qint64> newNumber)
{
    summary.lines.append(DiffLine{diffLineUuid(), type, text, oldNumber, newNumber});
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

} // namespace

QString TextDiffLimitExceeded::messageKey() const
{
    switch (m_kind) {
    case Kind::TextTooLong:
        return QStringLiteral("text-diff.limit.text-too-long");
    case Kind::TooManyLines:
        return QStringLiteral("text-diff.limit.too-many-lines");
    case Kind::TooManyChanges:
        return QStringLiteral("text-diff.limit.too-many-changes");
    }
    return {};
}

QStringList TextDiffService::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDiffLineSeparator(text.at(i).unicode())) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

DiffSummary TextDiffService::computeDiff(const QString& original, const QString& modified,
                                         const CancellationToken& token, Method method) const
{
    if (original.size() > m_limits.maxCharactersPerSide || modified.size() > m_limits.maxCharactersPerSide)
        throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TextTooLong);
    const QStringList oldLines = splitLines(original);
    const QStringList newLines = splitLines(modified);
    // The empty piece after a final line break is no line of its own to the reader.
    auto countedLines = [](const QStringList& lines) {
        return lines.size() - (lines.size() > 1 && lines.last().isEmpty() ? 1 : 0);
    };
    if (countedLines(oldLines) > m_limits.maxLinesPerSide || countedLines(newLines) > m_limits.maxLinesPerSide)
        throw TextDiffLimitExceeded(TextDiffLimitExceeded::Kind::TooManyLines);

    DiffLineInterner interner;
    const std::vector<int> a = interner.intern(oldLines);
    const std::vector<int> b = interner.intern(newLines);
    token.throwIfCancelled();

    // The walk back matches equal last lines first, so a common end is unchanged lines
    // whichever way the rest is aligned.
    size_t m = a.size();
    size_t n = b.size();
    while (m > 0 && n > 0 && a[m - 1] == b[n - 1]) {
        --m;
        --n;
    }

    const bool useTable = method == Method::Table
                          || (method == Method::Automatic
                              && double(m + 1) * double(n + 1) <= double(m_limits.maxTableCells));
    std::vector<DiffMatch> matches;
    if (useTable) {
        matches = diffTableMatches(a, b, m, n, token);
    } else {
        const std::vector<int> headA(a.begin(), a.begin() + qsizetype(m));
        const std::vector<int> headB(b.begin(), b.begin() + qsizetype(n));
        matches = diffLinearMatches(headA, headB, token, m_limits.maxEditDistance);
    }
    for (size_t s = 0; s < a.size() - m; ++s)
        matches.emplace_back(int(m + s), int(n + s));
    token.throwIfCancelled();

    DiffSummary summary;
    summary.lines.reserve(qsizetype(a.size() + b.size() - matches.size()));
    int oldNext = 0;
    int newNext = 0;
    auto emitStretch = [&](int oldEnd, int newEnd) {
        for (; oldNext < oldEnd; ++oldNext)
            appendDiffLine(summary, DiffLineType::Deleted, oldLines.at(oldNext), oldNext + 1, std::nullopt);
        for (; newNext < newEnd; ++newNext)
            appendDiffLine(summary, DiffLineType::Added, newLines.at(newNext), std::nullopt, newNext + 1);
    };
    for (const auto& [i, j] : matches) {
        emitStretch(i, j);
        appendDiffLine(summary, DiffLineType::Unchanged, oldLines.at(i), i + 1, j + 1);
        ++oldNext;
        ++newNext;
    }
    emitStretch(int(a.size()), int(b.size()));
    return summary;
}
