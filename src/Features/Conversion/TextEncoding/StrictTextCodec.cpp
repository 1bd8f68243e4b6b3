/*
 * Converts between bytes and UTF-16 text through ICU, either strictly, where the first bad
 * sequence or unmappable character ends the stream for good, or leniently, where bad sequences are
 * dropped and counted. The strict decoder first settles whether the stream opens with its own
 * byte-order mark, then hands each piece to convert(), which appends to the caller's string and
 * keeps a running byte count for error offsets. Decoder and encoder keep ICU state between calls,
 * so pieces must arrive in stream order, with last set on the final one.
 */
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <optional>

namespace {

// A converter that stops at the first invalid or unmappable character, both ways. Some
// names answer a warning (windows-1252 is an ambiguous alias); only a failure counts.
UConverter* openStrictConverter(SupportedEncoding encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(SupportedEncodings::converterName(encoding), &status);
    if (U_FAILURE(status) || !converter)
        return nullptr;
    // By default ICU writes a substitute character for bad input and goes on. STOP makes the
    // conversion call return a failure instead, which convert() and encode() rely on.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // One check covers both calls above, since ICU functions return at once when handed a status
    // that already holds a failure.
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

} // namespace

void UConverterCloser::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

StrictTextDecoder::StrictTextDecoder(SupportedEncoding encoding)
    : m_encoding(encoding), m_converter(openStrictConverter(encoding)), m_failed(m_converter == nullptr)
{
}

bool StrictTextDecoder::decode(QByteArrayView bytes, bool last, QString& text)
{
    // A converter that could not be opened sets this flag too, so a null handle does not reach
    // ICU.
    if (m_failed)
        return false;
    if (m_startChecked)
        return convert(bytes, last, text);
    const QByteArray mark = SupportedEncodings::byteOrderMark(m_encoding);
    m_start.append(bytes);
    // Too short to decide: of the three-byte UTF-8 mark, a first piece EF BB is held back and
    // nothing is appended yet. An encoding without a mark has size 0 here and does not wait.
    if (m_start.size() < mark.size() && !last)
        return true;
    m_startChecked = true;
    const QByteArray start = std::move(m_start);
    m_start.clear();
    const qsizetype skip = (!mark.isEmpty() && start.startsWith(mark)) ? mark.size() : 0;
    // The mark counts as consumed though the converter does not see it, so offsets stay relative
    // to the stream's first byte: a bad byte right behind a UTF-8 mark is reported at 3.
    m_consumed += skip;
    return convert(QByteArrayView(start).sliced(skip), last, text);
}

bool StrictTextDecoder::convert(QByteArrayView bytes, bool last, QString& text)
{
    const char* source = bytes.data();
    const char* sourceLimit = source + bytes.size();
    // No encoding here gives more UTF-16 units than bytes, plus what an earlier piece left.
    qsizetype used = text.size();
    text.resize(used + bytes.size() + 16);
    while (true) {
        // Taken anew on each round because resize() may move the buffer. source keeps its place,
        // so a retry goes on behind the bytes already taken.
        UChar* begin = reinterpret_cast<UChar*>(text.data());
        UChar* target = begin + used;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter.get(), &target, begin + text.size(), &source, sourceLimit, nullptr, last, &status);
        used = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(text.size() + (sourceLimit - source) + 64);
            continue;
        }
        // Trimmed before the failure check, so that after a failure text ends with the characters
        // decoded ahead of the bad bytes.
        text.resize(used);
        if (U_FAILURE(status)) {
            m_failed = true;
            // The converter stops after the invalid bytes; they may have begun in an earlier piece.
            char invalid[32];
            // Holds the room in the buffer on the way in and the number of invalid bytes on the
            // way out.
            int8_t invalidLength = sizeof invalid;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(m_converter.get(), invalid, &invalidLength, &ignored);
            if (U_FAILURE(ignored))
                invalidLength = 0;
            // With 100 bytes consumed, source 5 bytes into this piece and a 2-byte sequence, the
            // offset is 103. With source only 1 byte in, the sequence began in the earlier piece:
            // 100 + 1 - 2 = 99.
            m_failureOffset = std::max<qint64>(0, m_consumed + (source - bytes.data()) - invalidLength);
            return false;
        }
        m_consumed += bytes.size();
        return true;
    }
}

namespace {

// The callback's context. first is a pointer difference from start, so the input must be one
// unbroken buffer.
struct InvalidSequenceCount {
    const char* start = nullptr;
    qint64 count = 0;
    qint64 first = -1;
};

// Skips an invalid or unmappable sequence and counts it.
void countAndSkip(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t length,
                  UConverterCallbackReason reason, UErrorCode* status)
{
    // ICU's reasons above IRREGULAR (reset, close, clone) concern the converter's life and not any
    // bytes, so they must not be counted.
    if (reason > UCNV_IRREGULAR)
        return;
    auto* counted = static_cast<InvalidSequenceCount*>(const_cast<void*>(context));
    // Clearing the status while writing nothing to the target makes ICU drop the sequence and
    // carry on with the next bytes.
    if (counted->count++ == 0)
        counted->first = std::max<qint64>(0, (args->source - counted->start) - length);
    *status = U_ZERO_ERROR;
}

} // namespace

LenientTextReading LenientTextReading::of(SupportedEncoding encoding, QByteArrayView bytes, bool last)
{
    LenientTextReading reading;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(SupportedEncodings::converterName(encoding), &status);
    if (U_FAILURE(status) || !converter) {
        // Without a converter no byte can be read: the text stays empty and the whole size counts
        // as invalid.
        reading.invalidSequences = bytes.size();
        reading.firstInvalidOffset = 0;
        return reading;
    }
    InvalidSequenceCount counted{bytes.data()};
    ucnv_setToUCallBack(converter, countAndSkip, &counted, nullptr, nullptr, &status);
    const char* source = bytes.data();
    QString& text = reading.text;
    text.resize(bytes.size() + 16);
    UChar* begin = reinterpret_cast<UChar*>(text.data());
    UChar* target = begin;
    status = U_ZERO_ERROR;
    // Never more UTF-16 units than bytes here, so one call takes all.
    ucnv_toUnicode(converter, &target, begin + text.size(), &source, bytes.data() + bytes.size(), nullptr, last,
                   &status);
    text.resize(target - begin);
    ucnv_close(converter);
    reading.invalidSequences = counted.count;
    reading.firstInvalidOffset = counted.first;
    return reading;
}

std::optional<QString> StrictTextDecoder::decodeAll(SupportedEncoding encoding, QByteArrayView bytes)
{
    StrictTextDecoder decoder(encoding);
    QString text;
    // As the one and last piece, input cut inside a character fails: the lone bytes EF BB give
    // none in UTF-8.
    if (!decoder.decode(bytes, true, text))
        return std::nullopt;
    return text;
}

StrictTextEncoder::StrictTextEncoder(SupportedEncoding encoding)
    : m_converter(openStrictConverter(encoding)), m_failed(m_converter == nullptr)
{
}

bool StrictTextEncoder::encode(QStringView text, bool last, QByteArray& bytes)
{
    if (m_failed)
        return false;
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* sourceLimit = source + text.size();
    qsizetype used = bytes.size();
    // Room for four bytes per UTF-16 unit and a little more, 28 bytes for 3 units; the loop adds
    // more if ICU still runs out.
    bytes.resize(used + 4 * text.size() + 16);
    while (true) {
        char* begin = bytes.data();
        char* target = begin + used;
        UErrorCode status = U_ZERO_ERROR;
        // Without last, a high surrogate at the end of a piece waits in the converter for its
        // other half; with last it is a failure.
        ucnv_fromUnicode(m_converter.get(), &target, begin + bytes.size(), &source, sourceLimit, nullptr, last,
                         &status);
        used = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            bytes.resize(bytes.size() + 4 * (sourceLimit - source) + 64);
            continue;
        }
        bytes.resize(used);
        if (U_FAILURE(status)) {
            m_failed = true;
            return false;
        }
        return true;
    }
}
