#include "Platform/PhotoLibrary/CameraMakerNote.h"

#include <QtEndian>

namespace {

constexpr char kSignature[] = "Apple iOS"; // followed by its NUL
constexpr qint64 kSignatureSize = sizeof(kSignature);
constexpr qint64 kByteOrderOffset = kSignatureSize + 2; // after the 2-byte version
constexpr qint64 kDirectoryOffset = kByteOrderOffset + 2;
constexpr qint64 kEntrySize = 12;

constexpr quint16 kBurstIdTag = 0x000b;
constexpr quint16 kContentIdentifierTag = 0x0011;
constexpr quint16 kTypeAscii = 2;
constexpr quint16 kTypeUndefined = 7;
// Both identifiers are UUIDs; anything far longer is no identifier.
constexpr quint32 kMaxMakerNoteTextLength = 256;

class Reader {
public:
    Reader(QByteArrayView bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // All arithmetic in 64 bits, so a huge offset or count cannot wrap into range.
    bool contains(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }

    std::optional<quint16> u16(qint64 offset) const
    {
        if (!contains(offset, 2))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.data() + offset);
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }

    std::optional<quint32> u32(qint64 offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.data() + offset);
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

    // The text of the entry at `entry`; empty when its value is not sound text.
    QString text(qint64 entry) const
    {
        const std::optional<quint16> type = u16(entry + 2);
        const std::optional<quint32> count = u32(entry + 4);
        if (!type || !count || (*type != kTypeAscii && *type != kTypeUndefined) || *count == 0
            || *count > kMaxMakerNoteTextLength)
            return {};
        // Values of up to four bytes sit in the entry itself; longer ones at an offset from
        // the start of the note.
        qint64 offset = entry + 8;
        if (*count > 4) {
            const std::optional<quint32> valueOffset = u32(entry + 8);
            if (!valueOffset)
                return {};
            offset = *valueOffset;
        }
        if (!contains(offset, *count))
            return {};
        QByteArrayView value = m_bytes.sliced(offset, *count);
        if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
            value = value.first(nul);
        for (const char c : value)
            if (c < 0x20 || c > 0x7e)
                return {};
        return QString::fromLatin1(value).trimmed();
    }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian;
};

} // namespace

std::optional<CameraMakerNote> CameraMakerNote::parse(QByteArrayView bytes)
{
    if (bytes.size() < kDirectoryOffset + 2
        || bytes.first(kSignatureSize) != QByteArrayView(kSignature, kSignatureSize))
        return std::nullopt;
    const QByteArrayView order = bytes.sliced(kByteOrderOffset, 2);
    if (order != "MM" && order != "II")
        return std::nullopt;
    const Reader reader(bytes, order == "MM");

    const std::optional<quint16> entryCount = reader.u16(kDirectoryOffset);
    const qint64 firstEntry = kDirectoryOffset + 2;
    if (!entryCount || !reader.contains(firstEntry, qint64(*entryCount) * kEntrySize))
        return std::nullopt;

    CameraMakerNote note;
    bool burstSeen = false;
    bool contentSeen = false;
    for (qint64 i = 0; i < *entryCount; ++i) {
        const qint64 entry = firstEntry + i * kEntrySize;
        const quint16 tag = reader.u16(entry).value_or(0);
        // The first entry of a tag counts; a repeated one cannot replace it.
        if (tag == kBurstIdTag && !burstSeen) {
            burstSeen = true;
            note.burstId = reader.text(entry);
        } else if (tag == kContentIdentifierTag && !contentSeen) {
            contentSeen = true;
            note.contentIdentifier = reader.text(entry);
        }
    }
    return note;
}
