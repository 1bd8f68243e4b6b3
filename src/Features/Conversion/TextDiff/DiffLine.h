#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The kind of one line of a comparison.
enum class DiffLineType { Unchanged, Added, Deleted };

namespace DiffLineTypes {
QString rawValue(DiffLineType type); // "unchanged", "added", "deleted"
std::optional<DiffLineType> fromRawValue(QStringView raw);
const QList<DiffLineType>& allCases();
} // namespace DiffLineTypes

// One line of a comparison: its kind, its text (the original's for an unchanged line) and
// its 1-based numbers in the original (unchanged and deleted lines) and the modified text
// (unchanged and added lines).
struct DiffLine {
    QUuid id;
    DiffLineType type = DiffLineType::Unchanged;
    QString text;
    std::optional<qint64> oldLineNumber;
    std::optional<qint64> newLineNumber;
};

// Every line of both texts in text order, with the three counts.
struct DiffSummary {
    qint64 addedCount = 0;
    qint64 deletedCount = 0;
    qint64 unchangedCount = 0;
    QList<DiffLine> lines;
};
