#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The kind of one line of a comparison.
enum class DiffLineType { Unchanged, Added, Deleted };

struct DiffLineTypes : EnumRawValues<DiffLineTypes, DiffLineType> {
    static constexpr EnumText<DiffLineType> rawValues[] = {
        {DiffLineType::Unchanged, u"unchanged"},
        {DiffLineType::Added, u"added"},
        {DiffLineType::Deleted, u"deleted"},
    };
};

// One line of a comparison: its kind, its text (the original's for an unchanged line) and
// its 1-based numbers in the original (unchanged and deleted lines) and the modified text
// (unchanged and added lines). The text is a view into the summary it came from and lives as
// long as that summary.
struct DiffLine {
    QUuid id;
    DiffLineType type = DiffLineType::Unchanged;
    QStringView text;
    std::optional<qint64> oldLineNumber;
    std::optional<qint64> newLineNumber;
};

// The lines of one text. Every character of the Unicode newline set ends a line, a carriage
// return and a line feed together ending one; a final line break ends the last line rather
// than starting an empty one, so "a\n" is one line and an empty text none. Holds the text
// (shared, not copied) and where each line lies.
class DiffTextLines {
public:
    // The line breaks a text uses.
    struct Breaks {
        bool lineFeed = false;       // LF
        bool crLineFeed = false;     // CR LF
        bool carriageReturn = false; // CR alone
        bool other = false;          // VT, FF, NEL, LS, PS
        bool atEnd = false;          // the text ends with a line break
        friend bool operator==(const Breaks&, const Breaks&) = default;
    };

    explicit DiffTextLines(const QString& text = {});
    qsizetype size() const { return qsizetype(m_starts.size()); }
    QStringView at(qsizetype index) const
    {
        return QStringView(m_text).mid(m_starts[size_t(index)], m_lengths[size_t(index)]);
    }
    const Breaks& breaks() const { return m_breaks; }

private:
    QString m_text;
    std::vector<quint32> m_starts;
    std::vector<quint32> m_lengths;
    Breaks m_breaks;
};

// The lines of a comparison, in text order, kept as small records over the two texts; each
// DiffLine is made when it is asked for. Ids are unique within a list and new with every list.
class DiffLineList {
public:
    DiffLineList();
    DiffLineList(std::shared_ptr<const DiffTextLines> original, std::shared_ptr<const DiffTextLines> modified);

    void reserve(qsizetype count) { m_entries.reserve(size_t(count)); }
    // Line `oldIndex` of the original and/or `newIndex` of the modified text (0-based; -1 for none).
    void append(DiffLineType type, qint64 oldIndex, qint64 newIndex);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    DiffLineType typeAt(qsizetype index) const { return m_entries[size_t(index)].type; }
    DiffLine at(qsizetype index) const;
    DiffLine operator[](qsizetype index) const { return at(index); }
    DiffLine first() const { return at(0); }
    DiffLine last() const { return at(size() - 1); }

    class const_iterator {
    public:
        using value_type = DiffLine;
        using difference_type = qsizetype;
        const_iterator(const DiffLineList* list, qsizetype index) : m_list(list), m_index(index) {}
        DiffLine operator*() const { return m_list->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        const DiffLineList* m_list;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Entry {
        quint32 oldLine; // 1-based; 0 for none
        quint32 newLine;
        DiffLineType type;
    };
    std::shared_ptr<const DiffTextLines> m_original;
    std::shared_ptr<const DiffTextLines> m_modified;
    std::vector<Entry> m_entries;
    QUuid m_base;
};

// Every line of both texts in text order, with the three counts.
struct DiffSummary {
    qint64 addedCount = 0;
    qint64 deletedCount = 0;
    qint64 unchangedCount = 0;
    DiffLineList lines;
    // Set when every line is unchanged and yet the texts differ in their line breaks: how each
    // breaks its lines.
    std::optional<std::pair<DiffTextLines::Breaks, DiffTextLines::Breaks>> lineBreaksOnly;
};
