#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Conversion/TextDiff/DiffLine.h"

#include <QString>
#include <QStringList>

#include <exception>

// How much one comparison may take on. The table holds 32-bit cells, so its cap is the
// memory of the table path (16 M cells: 64 MB); larger inputs take the linear-space path.
struct TextDiffLimits {
    qint64 maxCharactersPerSide = 20 * 1024 * 1024;
    qint64 maxLinesPerSide = 200'000;
    // Lines to delete plus lines to add, after lines found in only one text are set aside.
    qint64 maxEditDistance = 100'000;
    qint64 maxTableCells = 16 * 1024 * 1024;
};

// A comparison refused because an input or the difference is beyond its limits.
class TextDiffLimitExceeded : public std::exception {
public:
    enum class Kind { TextTooLong, TooManyLines, TooManyChanges };
    explicit TextDiffLimitExceeded(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    // The localisation key of the message the screen shows.
    QString messageKey() const;
    const char* what() const noexcept override { return "text comparison limit exceeded"; }

private:
    Kind m_kind;
};

// Line-by-line comparison of two texts from a longest common subsequence of their lines, split
// as DiffTextLines splits them (CR LF is one line break, and a final line break starts no empty
// line); lines are equal under canonical equivalence. Deleted lines come before added ones
// within every changed stretch. Texts whose lines are all the same but whose line breaks differ
// say so. The result refers to the texts without copying them. Stateless; any thread.
class TextDiffService {
public:
    enum class Method {
        Automatic, // the table while it fits its cap, else the linear-space path
        Table,     // the quadratic table and its walk back, whatever the size
        Linear,    // the linear-space path, whatever the size
    };

    explicit TextDiffService(TextDiffLimits limits = {}) : m_limits(limits) {}

    const TextDiffLimits& limits() const { return m_limits; }

    // Throws TextDiffLimitExceeded beyond the limits, OperationCancelled once `token` is
    // cancelled.
    DiffSummary computeDiff(const QString& original, const QString& modified,
                            const CancellationToken& token = CancellationToken(),
                            Method method = Method::Automatic) const;

    // The lines of `text`, as the comparison splits it.
    static QStringList splitLines(const QString& text);

private:
    TextDiffLimits m_limits;
};
