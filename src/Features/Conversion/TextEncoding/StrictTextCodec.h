#pragma once

#include "Features/Conversion/TextEncoding/SupportedEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

struct UConverter;

// Closes an ICU converter: the codecs own theirs through a UConverterHandle.
struct UConverterCloser {
    void operator()(UConverter* converter) const;
};
using UConverterHandle = std::unique_ptr<UConverter, UConverterCloser>;

// Decodes one stream of bytes in one encoding, strictly: bytes that are invalid in the
// encoding end the stream as failed; nothing is replaced or skipped. A leading byte-order
// mark of the decoder's own Unicode form names the encoding and is not part of the text.
// Bytes may arrive in pieces cut anywhere; a piece marked last must end on a character.
class StrictTextDecoder {
public:
    explicit StrictTextDecoder(SupportedEncoding encoding);

    // Appends the text of `bytes` to `text`; false (and nothing more is decoded) once the
    // stream is invalid. Without `last`, a character cut at the end waits for the next piece.
    bool decode(QByteArrayView bytes, bool last, QString& text);
    bool hasFailed() const { return m_failed; }
    // Once failed: where the first invalid byte lies, counted from the stream's first byte.
    qint64 failureOffset() const { return m_failureOffset; }

    // The whole of `bytes`, or none when they do not decode.
    static std::optional<QString> decodeAll(SupportedEncoding encoding, QByteArrayView bytes);

private:
    bool convert(QByteArrayView bytes, bool last, QString& text);

    SupportedEncoding m_encoding;
    UConverterHandle m_converter;
    bool m_failed = false;
    bool m_startChecked = false;
    QByteArray m_start;    // the first bytes, kept until the byte-order mark is decided
    qint64 m_consumed = 0; // bytes handed to the converter before the current piece
    qint64 m_failureOffset = -1;
};

// Bytes read in one encoding with every invalid sequence skipped and counted, to judge how
// well an encoding fits bytes that none decodes strictly.
struct LenientTextReading {
    QString text;
    qint64 invalidSequences = 0;
    qint64 firstInvalidOffset = -1; // bytes from the start; -1 when all were valid
    static LenientTextReading of(SupportedEncoding encoding, QByteArrayView bytes, bool last);
};

// Encodes text into one encoding without loss: a character the encoding cannot hold ends
// the stream as failed. Writes no byte-order mark.
class StrictTextEncoder {
public:
    explicit StrictTextEncoder(SupportedEncoding encoding);

    // Appends the bytes of `text` to `bytes`; false once a character cannot be encoded.
    bool encode(QStringView text, bool last, QByteArray& bytes);

private:
    UConverterHandle m_converter;
    bool m_failed = false;
};
