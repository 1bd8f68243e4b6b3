/*
 * Splits texts into lines and makes the lines of a comparison on demand. DiffTextLines scans its
 * text once and records a start and a length per line; DiffLineList keeps line numbers and a type
 * per entry, which at() joins with the two texts and the list's base id.
 */
#include "Features/Conversion/TextDiff/DiffLine.h"

#include <QRandomGenerator>

namespace {

bool isDiffLineSeparator(char16_t c)
{
    return c == 0x000A || c == 0x000B || c == 0x000C || c == 0x000D || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

} // namespace

DiffTextLines::DiffTextLines(const QString& text) : m_text(text)
{
    const qsizetype size = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (!isDiffLineSeparator(c))
            continue;
        m_starts.push_back(quint32(start));
        m_lengths.push_back(quint32(i - start));
        // In "a\r\nb" the line (0, 1) is stored at the CR, the LF is skipped and the next line
        // starts at 3, so the pair leaves no empty line between.
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n') {
            m_breaks.crLineFeed = true;
            ++i;
        } else if (c == u'\n') {
            m_breaks.lineFeed = true;
        } else if (c == u'\r') {
            m_breaks.carriageReturn = true;
        } else {
            m_breaks.other = true;
        }
        start = i + 1;
    }
    // For "a\n" start and size are both 2: the break is at the end and no further line follows. An
    // empty text has no break at its end.
    m_breaks.atEnd = size > 0 && start == size;
    if (start < size) {
        m_starts.push_back(quint32(start));
        m_lengths.push_back(quint32(size - start));
    }
}

DiffLineList::DiffLineList() : DiffLineList(std::make_shared<DiffTextLines>(), std::make_shared<DiffTextLines>()) {}

DiffLineList::DiffLineList(std::shared_ptr<const DiffTextLines> original, std::shared_ptr<const DiffTextLines> modified)
    : m_original(std::move(original)), m_modified(std::move(modified))
{
    // A random base for this list's ids: a line's id is the base with its index mixed in.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    // These two bytes carry the version (4, random) and the variant of an RFC 4122 UUID; the other
    // bits stay random.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    m_base = QUuid::fromRfc4122(bytes);
}

void DiffLineList::append(DiffLineType type, qint64 oldIndex, qint64 newIndex)
{
    // Shifting by one turns -1 into 0, the mark for no line.
    m_entries.push_back({quint32(oldIndex + 1), quint32(newIndex + 1), type});
}

DiffLine DiffLineList::at(qsizetype index) const
{
    const Entry& entry = m_entries[size_t(index)];
    DiffLine line;
    line.id = m_base;
    // The index goes into the last eight bytes, which hold no version or variant bits.
    const quint64 mixed = quint64(index);
    // Highest byte first: index 258 (0x0102) flips data4[6] by 1 and data4[7] by 2. Different
    // indexes give different ids under one base.
    for (int k = 0; k < 8; ++k)
        line.id.data4[k] ^= uchar(mixed >> (8 * (7 - k)));
    line.type = entry.type;
    if (entry.oldLine > 0)
        line.oldLineNumber = entry.oldLine;
    if (entry.newLine > 0)
        line.newLineNumber = entry.newLine;
    // An entry needs at least one of its two numbers, or this would read index -1.
    line.text = entry.oldLine > 0 ? m_original->at(entry.oldLine - 1) : m_modified->at(entry.newLine - 1);
    return line;
}
