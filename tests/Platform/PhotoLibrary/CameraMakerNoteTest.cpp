/*
 * Tests the parser that takes the burst and content identifiers out of an iPhone maker note. The
 * notes are assembled byte by byte by makerNote() from a list of entries, which can also carry
 * false counts and offsets. The tests move from sound notes to broken ones: a damaged frame
 * refuses the whole note, while a damaged value costs just its own tag. The last test cuts and
 * alters a good note at each position.
 */
#include "Platform/PhotoLibrary/CameraMakerNote.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const char kBurst[] = "7F3E1B2C-9A4D-4E5F-8B6A-1C2D3E4F5A6B";
const char kContent[] = "0C8E5A1F-2B3C-4D5E-9F60-718293A4B5C6";

// One directory entry. The optional count and offset let a test write a directory that contradicts
// the value it describes.
struct Entry {
    quint16 tag;
    quint16 type;
    QByteArray value;                             // stored inline when at most four bytes
    std::optional<quint32> count = std::nullopt;  // the value's size when absent
    std::optional<quint32> offset = std::nullopt; // where the value is laid out when absent
};

// An iPhone maker note: signature, version, byte order, one directory, then the values.
QByteArray makerNote(bool bigEndian, const QList<Entry>& entries)
{
    const auto u16 = [bigEndian](quint16 v) {
        QByteArray b(2, '\0');
        bigEndian ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    };
    const auto u32 = [bigEndian](quint32 v) {
        QByteArray b(4, '\0');
        bigEndian ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    };
    // The length of 10 takes in the literal's closing NUL. Signature, version, byte order and
    // entry count make 16 bytes, so the first entry starts at 16.
    QByteArray note = QByteArray("Apple iOS", 10) + u16(1) + (bigEndian ? "MM" : "II") + u16(quint16(entries.size()));
    QByteArray data;
    // Offsets count from the start of the note. Twelve bytes per entry and a closing link of four
    // follow the header: with five entries the values begin at 16 + 60 + 4 = 80.
    const qsizetype dataStart = note.size() + entries.size() * 12 + 4;
    for (const Entry& e : entries) {
        note += u16(e.tag) + u16(e.type) + u32(e.count.value_or(quint32(e.value.size())));
        // A given offset forces the out-of-line form, even for a short value.
        if (e.value.size() <= 4 && !e.offset) {
            note += e.value.leftJustified(4, '\0');
        } else {
            note += u32(e.offset.value_or(quint32(dataStart + data.size())));
            data += e.value;
        }
    }
    // The zero link says that no further directory follows.
    return note + u32(0) + data;
}

QByteArray text(const char* value)
{
    // The terminator counts towards the size: a 36-character identifier takes 37 bytes and goes to
    // the data area, while "abc" takes four and fits in the entry.
    return QByteArray(value) + '\0';
}

// Tags around the two identifiers, as the camera writes them.
QList<Entry> typicalEntries()
{
    // The burst identifier is tag 0x000b and the content identifier 0x0011. The first value is
    // stored inline, so the burst text lies at 80 + 28 = 108 and the content text at 108 + 37 + 16
    // = 161.
    return {{0x0001, 9, QByteArray(4, '\x0e')},
            {0x0003, 7, QByteArray(28, '\x42')},
            {0x000b, 2, text(kBurst)},
            {0x000c, 10, QByteArray(16, '\x01')},
            {0x0011, 2, text(kContent)}};
}

TEST(CameraMakerNoteTest, ReadsBurstAndContentIdentifierInBothByteOrders)
{
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const std::optional<CameraMakerNote> note = CameraMakerNote::parse(makerNote(bigEndian, typicalEntries()));
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->burstId, QString::fromLatin1(kBurst));
        EXPECT_EQ(note->contentIdentifier, QString::fromLatin1(kContent));
    }

    // Values of up to four bytes live in the entry itself; a repeated tag cannot replace the first.
    const std::optional<CameraMakerNote> inlined = CameraMakerNote::parse(
        makerNote(true, {{0x0011, 2, text("abc")}, {0x0011, 2, text("later")}, {0x000b, 7, QByteArray("B7")}}));
    // "abc" fills all four inline bytes with its NUL, while "B7" has the other type and no
    // terminator; both must be read.
    ASSERT_TRUE(inlined.has_value());
    EXPECT_EQ(inlined->contentIdentifier, "abc");
    EXPECT_EQ(inlined->burstId, "B7");

    // A sound note without the two tags is a note with nothing in it.
    const std::optional<CameraMakerNote> empty = CameraMakerNote::parse(makerNote(false, {{0x0001, 9, "\x0e"}}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->burstId.isEmpty());
    EXPECT_TRUE(empty->contentIdentifier.isEmpty());
}

TEST(CameraMakerNoteTest, MalformedNotesYieldNothing)
{
    const QByteArray good = makerNote(true, typicalEntries());
    QByteArray wrongSignature = good;
    // Index 6 is the "i" of "iOS", and index 9 below is the NUL that ends the signature.
    wrongSignature[6] = 'X';
    QByteArray noTerminator = good;
    noTerminator[9] = ' ';
    QByteArray wrongOrder = good;
    // The byte order mark lies at 12 and the entry count at 14, as laid out by makerNote().
    wrongOrder.replace(12, 2, "MI");
    QByteArray hugeCount = good;
    // 65535 entries would need 786420 bytes, far more than the note has.
    hugeCount.replace(14, 2, QByteArray("\xff\xff", 2));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Here the frame itself is broken, so there is no note at all. The directory cut short keeps
    // 16 + 36 + 5 bytes and thus ends inside its fourth entry.
    const Case wholeNoteRefused[] = {
        {"empty", QByteArray()},
        {"signature only", QByteArray("Apple iOS", 10)},
        {"wrong signature", wrongSignature},
        {"signature without its NUL", noTerminator},
        {"unknown byte order", wrongOrder},
        {"directory count past the end", hugeCount},
        {"directory cut short", good.left(14 + 2 + 3 * 12 + 5)},
        {"other maker's note", QByteArray("Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08\0\0", 20)},
    };
    for (const Case& c : wholeNoteRefused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CameraMakerNote::parse(c.bytes).has_value());
    }

    // A broken value loses only its own tag; the other identifier is still read.
    const Case valueRefused[] = {
        {"value offset past the end", makerNote(true, {{0x000b, 2, text(kBurst), std::nullopt, 0x7fff'0000u}})},
        {"offset plus count wraps around", makerNote(false, {{0x000b, 2, text(kBurst), 0x0000'0030u, 0xffff'fff0u}})},
        {"count of four billion", makerNote(true, {{0x000b, 2, text(kBurst), 0xffff'ffffu}})},
        {"count past the end", makerNote(false, {{0x000b, 2, text(kBurst), 200u}})},
        {"numeric type", makerNote(true, {{0x000b, 4, text(kBurst)}})},
        {"control characters", makerNote(true, {{0x000b, 2, QByteArray("AB\x01\x02\x7f-CD", 8)}})},
        {"empty text", makerNote(true, {{0x000b, 2, QByteArray(1, '\0')}})},
        {"text longer than any identifier", makerNote(true, {{0x000b, 2, QByteArray(300, 'A')}})},
    };
    // The wrapping case shows why the sum needs care: 0xfffffff0 + 0x30 is 0x20 in 32 bits, which
    // would seem to lie inside the 69-byte note.
    for (const Case& c : valueRefused) {
        SCOPED_TRACE(c.name);
        const std::optional<CameraMakerNote> alone = CameraMakerNote::parse(c.bytes);
        ASSERT_TRUE(alone.has_value());
        EXPECT_TRUE(alone->burstId.isEmpty());
    }
    // The broken entry comes first, so the parser has to carry on past it to find the other.
    const std::optional<CameraMakerNote> mixed = CameraMakerNote::parse(
        makerNote(true, {{0x000b, 2, text(kBurst), std::nullopt, 0x7fff'0000u}, {0x0011, 2, text(kContent)}}));
    ASSERT_TRUE(mixed.has_value());
    EXPECT_TRUE(mixed->burstId.isEmpty());
    EXPECT_EQ(mixed->contentIdentifier, QString::fromLatin1(kContent));
}

TEST(CameraMakerNoteTest, EveryTruncationAndByteFlipStaysInsideTheBuffer)
{
    // Each cut and each damaged byte is parsed from an exact-size copy, so a read past the
    // end would touch memory that is not the note's (and show under a memory checker).
    const QByteArray good = makerNote(false, typicalEntries());
    for (qsizetype length = 0; length < good.size(); ++length) {
        const QByteArray cut = good.left(length);
        const std::optional<CameraMakerNote> note = CameraMakerNote::parse(cut);
        // A cut note may be refused or may lose an identifier, but it must not return a shortened
        // one.
        if (note) {
            EXPECT_TRUE(note->burstId.isEmpty() || note->burstId == QString::fromLatin1(kBurst)) << length;
            EXPECT_TRUE(note->contentIdentifier.isEmpty() || note->contentIdentifier == QString::fromLatin1(kContent))
                << length;
        }
    }
    // The good note has 198 bytes, and each takes four different values in turn.
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (const char value : {'\0', '\x7f', '\x80', '\xff'}) {
            QByteArray damaged = good;
            damaged[i] = value;
            const std::optional<CameraMakerNote> note = CameraMakerNote::parse(damaged);
            if (note) {
                // A changed byte can fall inside an identifier, so its text may differ; the limit
                // on its length must still hold.
                EXPECT_LE(note->burstId.size(), 256);
                EXPECT_LE(note->contentIdentifier.size(), 256);
            }
        }
    }
}

} // namespace
