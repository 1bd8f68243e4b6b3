#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The identifiers an iPhone camera leaves in its EXIF maker note: the burst a shot belongs to
// and the content identifier that ties a Live Photo's still to its movie.
//
// The note is "Apple iOS\0", a 2-byte version, a byte-order mark ("MM" or "II"), then one
// TIFF-style directory whose value offsets count from the start of the note. The bytes come
// from files of unknown origin: every offset, count and size is checked against them, only
// the one directory is read (no offsets are followed to further directories), and nothing
// is allocated beyond the text values themselves.
struct CameraMakerNote {
    QString burstId;           // tag 0x000b; empty when absent or malformed
    QString contentIdentifier; // tag 0x0011; empty when absent or malformed

    // None when the bytes are no iPhone maker note or its directory does not fit in them. A
    // tag whose own value is malformed (out of bounds, wrong type, not printable text) is
    // left empty. Never throws.
    static std::optional<CameraMakerNote> parse(QByteArrayView bytes);
};
