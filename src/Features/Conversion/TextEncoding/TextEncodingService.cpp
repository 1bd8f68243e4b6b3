#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/TextEncoding/ReadingPlausibility.h"
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"
#include "Features/Conversion/TextEncoding/TextFileInput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// Control characters that no text holds (tabs, line and page breaks and escapes it may).
bool isForeignControl(char16_t c)
{
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != 0x0B && c != 0x0C && c != u'\r' && c != 0x1B;
    return c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// C1 controls are what a legacy code page makes of bytes it has no character for (EUC-KR
// and Windows-1252's five undefined bytes, ISO 8859's whole 0x80-0x9F range): a reading
// that holds one is no reading of text.
bool hasC1Control(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; });
}

bool hasNonAscii(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

// The share of `bytes` that `encoding` reads as invalid sequences or foreign controls.
double badShare(SupportedEncoding encoding, QByteArrayView bytes, bool last)
{
    const LenientTextReading reading = LenientTextReading::of(encoding, bytes, last);
    qint64 bad = reading.invalidSequences;
    for (QChar c : reading.text)
        bad += isForeignControl(c.unicode()) ? 1 : 0;
    const qint64 total = reading.text.size() + reading.invalidSequences;
    return total > 0 ? double(bad) / double(total) : 0.0;
}

// Code points that text of a living script is made of: ASCII without controls but tab and line
// breaks, the letters of Latin, Greek, Cyrillic, Hebrew, Arabic and Thai, punctuation and
// currency signs, CJK ideographs and punctuation, kana, Hangul, full-width forms, emoji. The
// spaces U+2000-U+200F are left out: swapped, an ASCII space is U+2000.
bool isCommonTextCodePoint(char32_t c)
{
    if (c < 0x80)
        return c >= 0x20 ? c != 0x7F : (c == u'\t' || c == u'\n' || c == u'\r');
    return (c >= 0x00A0 && c <= 0x024F) || (c >= 0x0370 && c <= 0x052F) || (c >= 0x0590 && c <= 0x06FF)
           || (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x2010 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF)
           || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F300 && c <= 0x1FAFF);
}

// The share of the code units of `head`, read as UTF-16 in one byte order, that are common text
// (a surrogate pair counts twice when it is one; an unpaired surrogate never).
double utf16TextShare(QByteArrayView head, bool littleEndian)
{
    const qsizetype units = head.size() / 2;
    if (units == 0)
        return 0;
    const auto unit = [&](qsizetype k) -> char16_t {
        const uchar first = uchar(head[2 * k]), second = uchar(head[2 * k + 1]);
        return littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
    };
    qsizetype common = 0;
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t c = unit(k);
        if (QChar::isHighSurrogate(c)) {
            if (k + 1 < units && QChar::isLowSurrogate(unit(k + 1))) {
                common += isCommonTextCodePoint(QChar::surrogateToUcs4(c, unit(k + 1))) ? 2 : 0;
                ++k;
            }
        } else if (!QChar::isLowSurrogate(c)) {
            common += isCommonTextCodePoint(c) ? 1 : 0;
        }
    }
    return double(common) / double(units);
}

// UTF-16 without a byte-order mark. Its NUL bytes give it away (Latin letters, digits and line
// breaks have one each); its byte order is the one that reads as text (CJK, ASCII spaces and
// line breaks as U+0020 and U+000A, no unpaired surrogates), not the side most NULs stand on:
// ideographs with a NUL byte ("一" is U+4E00) put theirs on the other side from the line
// breaks'. None when the bytes hold no NUL, or neither order reads clearly as text.
std::optional<SupportedEncoding> utf16WithoutMark(QByteArrayView head)
{
    constexpr double kTextShare = 0.85;   // of common text in the order taken
    constexpr double kBetterShare = 0.15; // over the other order
    const qsizetype pairs = head.size() / 2;
    if (pairs < 2)
        return std::nullopt;
    // Bytes with a NUL are no text unless they are UTF-16: a single line break is sign enough.
    if (!head.sliced(0, 2 * pairs).contains('\0'))
        return std::nullopt;
    const double little = utf16TextShare(head, true), big = utf16TextShare(head, false);
    if (little >= kTextShare && little >= big + kBetterShare)
        return SupportedEncoding::Utf16LE;
    if (big >= kTextShare && big >= little + kBetterShare)
        return SupportedEncoding::Utf16BE;
    if (little < kTextShare || big < kTextShare)
        return std::nullopt;
    // Spaces and line breaks are U+0020 and U+000A in the right order, U+2000 and U+0A00 swapped.
    qsizetype littleSpaces = 0, bigSpaces = 0;
    for (qsizetype i = 0; i + 1 < 2 * pairs; i += 2) {
        const uchar first = uchar(head[i]), second = uchar(head[i + 1]);
        const auto isSpace = [](uchar low) { return low == ' ' || low == '\n' || low == '\r' || low == '\t'; };
        littleSpaces += second == 0 && isSpace(first) ? 1 : 0;
        bigSpaces += first == 0 && isSpace(second) ? 1 : 0;
    }
    if (littleSpaces > 2 * bigSpaces)
        return SupportedEncoding::Utf16LE;
    if (bigSpaces > 2 * littleSpaces)
        return SupportedEncoding::Utf16BE;
    // Kana swapped are ideographs too (U+3042 "あ" as U+4230). A script lies in a block of code
    // points, so the text's high bytes take few values and its low bytes many; swapped, the
    // other way round.
    std::array<bool, 256> seenEven{}, seenOdd{};
    for (qsizetype i = 0; i + 1 < 2 * pairs; i += 2) {
        seenEven[uchar(head[i])] = true;
        seenOdd[uchar(head[i + 1])] = true;
    }
    const auto even = std::count(seenEven.begin(), seenEven.end(), true);
    const auto odd = std::count(seenOdd.begin(), seenOdd.end(), true);
    constexpr double kFewerValues = 0.7;
    if (double(odd) <= kFewerValues * double(even))
        return SupportedEncoding::Utf16LE; // the high bytes come second
    if (double(even) <= kFewerValues * double(odd))
        return SupportedEncoding::Utf16BE;
    return std::nullopt;
}

bool decodesStrictly(SupportedEncoding encoding, QByteArrayView bytes, bool last)
{
    StrictTextDecoder decoder(encoding);
    QString text;
    return decoder.decode(bytes, last, text);
}

// The charset name a statistical detector gives `bytes` (empty when it names none).
QByteArray detectorAnswer(QByteArrayView bytes)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    return QByteArray(uchardet_get_charset(detector.get()));
}

// `bytes` read strictly in a charset the converter does not offer, by ICU's name for it;
// none when ICU has no such converter or the bytes are invalid in it.
std::optional<QString> decodeInCharset(const QByteArray& charset, QByteArrayView bytes, bool last)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset.constData(), &status), ucnv_close);
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Two UTF-16 units a byte cover a code page that maps a byte beyond the BMP; an overflow
    // would read as invalid.
    QString text(2 * bytes.size() + 16, Qt::Uninitialized);
    UChar* begin = reinterpret_cast<UChar*>(text.data());
    UChar* target = begin;
    const char* source = bytes.data();
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, begin + text.size(), &source, bytes.data() + bytes.size(), nullptr, last,
                   &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(target - begin);
    return text;
}

// Whether ICU here reads `charset`: Debian's ICU knows names (ISO-8859-16) whose tables it lacks.
bool canOpenCharset(const QByteArray& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    if (charset.isEmpty() || ucnv_countAliases(charset.constData(), &status) == 0 || U_FAILURE(status))
        return false;
    status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset.constData(), &status);
    if (converter)
        ucnv_close(converter);
    return U_SUCCESS(status) && converter;
}

// Where two readings of the same single-byte text differ only in what the offered one reads as
// punctuation or symbols (curly quotes, dashes, ellipses), the writer meant the offered one: a
// detector names a Central European code page for "Don’t." on the strength of one byte.
bool differsOnlyInPunctuation(QStringView offered, QStringView foreign)
{
    if (offered.size() != foreign.size())
        return false;
    for (qsizetype i = 0; i < offered.size(); ++i)
        if (offered[i] != foreign[i] && !offered[i].isPunct() && !offered[i].isSymbol())
            return false;
    return true;
}

// An offered encoding that reads `head` as the detector's `charset` does (or differs only in
// punctuation): text in it is no foreign text. None when ICU cannot read `charset` here.
std::optional<SupportedEncoding> offeredReadingOf(QByteArrayView head, bool last, const QByteArray& charset)
{
    if (!canOpenCharset(charset))
        return std::nullopt;
    const std::optional<QString> foreign = decodeInCharset(charset, head, last);
    if (!foreign || hasC1Control(*foreign))
        return std::nullopt;
    for (SupportedEncoding encoding : SupportedEncodings::detectionOrder()) {
        StrictTextDecoder decoder(encoding);
        QString text;
        if (!decoder.decode(head, last, text) || (encoding != SupportedEncoding::Utf8 && hasC1Control(text)))
            continue;
        if (text == *foreign || differsOnlyInPunctuation(text, *foreign))
            return encoding;
    }
    return std::nullopt;
}

// A single-byte code page (one byte a character) by ICU's name for it.
bool isSingleByteCharset(const QByteArray& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset.constData(), &status), ucnv_close);
    return U_SUCCESS(status) && converter && ucnv_getMaxCharSize(converter.get()) == 1;
}

// The Windows code page that extends an ISO 8859 page with the same letters (empty for others).
QByteArray windowsSiblingOf(const QByteArray& charset)
{
    static const std::pair<const char*, const char*> siblings[] = {
        {"ISO-8859-2", "windows-1250"}, {"ISO-8859-7", "windows-1253"},  {"ISO-8859-8", "windows-1255"},
        {"ISO-8859-9", "windows-1254"}, {"ISO-8859-13", "windows-1257"}, {"ISO-8859-4", "windows-1257"},
    };
    for (const auto& [iso, windows] : siblings)
        if (charset.compare(iso, Qt::CaseInsensitive) == 0)
            return windows;
    return {};
}

// The detector's `charset`, or its Windows sibling where the ISO page reads the quotes, dashes
// or letters of `head` as C1 controls and the sibling reads them as text (Polish "ś" is 0x9C).
QByteArray textReadingCharset(QByteArrayView head, bool last, const QByteArray& charset)
{
    const QByteArray sibling = windowsSiblingOf(charset);
    if (sibling.isEmpty() || !canOpenCharset(charset) || !canOpenCharset(sibling))
        return charset;
    const std::optional<QString> iso = decodeInCharset(charset, head, last);
    if (iso && !hasC1Control(*iso))
        return charset;
    const std::optional<QString> windows = decodeInCharset(sibling, head, last);
    return windows && !hasC1Control(*windows) ? sibling.toUpper() : charset;
}

// Whether Windows-1252 reads `head` more plausibly than the single-byte code page the detector
// named instead: a few accented letters in a short text are all a detector has to go
// on, and it names Central European pages for English loanwords ("Coöperate", "naïve"). Real
// text of those pages reads as letters of its own language there and as a jumble of several
// languages' letters, or symbols inside words, in Windows-1252 ("Pøíliš", "pi³em"): that stays
// the detector's.
bool westernReadsBetterThan(QByteArrayView head, bool last, const QByteArray& charset)
{
    if (!canOpenCharset(charset) || !isSingleByteCharset(charset))
        return false;
    const std::optional<QString> western = StrictTextDecoder::decodeAll(SupportedEncoding::Windows1252, head);
    if (!western)
        return false;
    using ReadingPlausibility::Level;
    const Level westernLevel = ReadingPlausibility::of(*western);
    if (westernLevel == Level::None)
        return false;
    // Detectors name the ISO page for text of its Windows sibling, whose quotes and dashes the
    // ISO page reads as controls: the sibling's reading counts too.
    for (const QByteArray& foreignCharset : {charset, windowsSiblingOf(charset)}) {
        if (foreignCharset.isEmpty() || !canOpenCharset(foreignCharset))
            continue;
        const std::optional<QString> foreign = decodeInCharset(foreignCharset, head, last);
        if (!foreign)
            continue;
        const Level foreignLevel = ReadingPlausibility::of(*foreign);
        if (foreignLevel > westernLevel
            || (foreignLevel == westernLevel
                && (westernLevel != Level::Language || !ReadingPlausibility::isInAWesternLanguage(*western))))
            return false;
    }
    return true;
}

// For bytes that a Western page reads as no one's text (signs inside words, capitals inside
// small letters: Polish "Za¿ó³æ", Mac German "MŸnchen", "kor‡n"), the first of the single-byte
// pages beside it, by a detector's name, that reads them as letters; empty when the Western
// reading is plausible or no neighbour reads them so. The name may be a neighbour's of the real
// page: it holds the file back all the same.
QByteArray neighbourReadingNoWesternOne(QByteArrayView head, bool last, SupportedEncoding western)
{
    static const char* const neighbours[] = {"WINDOWS-1250", "ISO-8859-2", "MAC-CENTRALEUROPE", "IBM852",
                                             "MACINTOSH",    "IBM850",     "WINDOWS-1254",      "WINDOWS-1257"};
    const std::optional<QString> westernText = StrictTextDecoder::decodeAll(western, head);
    if (!westernText || ReadingPlausibility::of(*westernText) != ReadingPlausibility::Level::None)
        return {};
    for (const char* name : neighbours) {
        const std::optional<QString> text = decodeInCharset(name, head, last);
        if (text && ReadingPlausibility::of(*text) != ReadingPlausibility::Level::None)
            return name;
    }
    return {};
}

// Western text the detector calls Windows-1252 that is ISO-8859-15: none of Windows-1252's own
// bytes 0x80-0x9F, and a byte that is a letter only in ISO-8859-15 (Š š ž Œ œ) inside a word, or
// its euro sign beside a figure. Read as Windows-1252 these are ¦ ¨ ¸ ¼ ½ and ¤ ("c½ur", "15 ¤").
// The acute accent 0xB4 (Ž) is left out: it stands for an apostrophe in "don´t".
bool looksLikeLatin9(QByteArrayView head)
{
    const auto letter = [](uchar c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : c >= 0xC0; };
    const auto digit = [](uchar c) { return c >= '0' && c <= '9'; };
    bool found = false;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const uchar c = uchar(head[i]);
        if (c >= 0x80 && c <= 0x9F)
            return false;
        const uchar before = i > 0 ? uchar(head[i - 1]) : ' ';
        const uchar after = i + 1 < head.size() ? uchar(head[i + 1]) : ' ';
        const uchar twoBefore = i > 1 ? uchar(head[i - 2]) : ' ';
        if ((c == 0xA6 || c == 0xA8 || c == 0xB8 || c == 0xBC || c == 0xBD) && letter(before) && letter(after))
            found = true;
        if (c == 0xA4 && (digit(before) || digit(after) || (before == ' ' && digit(twoBefore))))
            found = true;
    }
    return found;
}

bool keepsLineFeeds(SupportedEncoding encoding)
{
    return !SupportedEncodings::isWide(encoding);
}

qint64 lineAt(QByteArrayView bytes, qint64 offset)
{
    return 1 + bytes.first(std::clamp<qint64>(offset, 0, bytes.size())).count('\n');
}

// Feeds every piece to the decoders of the detection order; the answer is the first that
// decoded everything into text without C1 controls, else the first that decoded everything.
class EncodingDetection {
public:
    EncodingDetection()
    {
        for (SupportedEncoding encoding : SupportedEncodings::detectionOrder())
            m_decoders.push_back({encoding, std::make_unique<StrictTextDecoder>(encoding), false});
    }
    // False once every decoder has failed (nothing more to learn).
    bool feed(QByteArrayView bytes, bool last)
    {
        bool anyAlive = false;
        for (Candidate& candidate : m_decoders) {
            m_scratch.clear();
            if (!candidate.decoder->hasFailed() && candidate.decoder->decode(bytes, last, m_scratch)) {
                anyAlive = true;
                // Unicode text holds the controls it was written with.
                candidate.heldC1 =
                    candidate.heldC1 || (candidate.encoding != SupportedEncoding::Utf8 && hasC1Control(m_scratch));
            }
        }
        return anyAlive;
    }
    SupportedEncoding answer() const
    {
        const auto first = [this](bool allowC1) -> std::optional<SupportedEncoding> {
            for (qsizetype k = 0; k < qsizetype(m_decoders.size()); ++k) {
                const Candidate& candidate = m_decoders[size_t(k)];
                if (!candidate.decoder->hasFailed() && (allowC1 || !candidate.heldC1))
                    return SupportedEncodings::detectionOrder().at(k);
            }
            return std::nullopt;
        };
        return first(false).value_or(first(true).value_or(SupportedEncoding::Gb18030));
    }

private:
    struct Candidate {
        SupportedEncoding encoding;
        std::unique_ptr<StrictTextDecoder> decoder;
        bool heldC1 = false;
    };
    std::vector<Candidate> m_decoders;
    QString m_scratch;
};

} // namespace

QString TextEncodingService::firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++taken;
    }
    return text.left(finder.position());
}

bool TextEncodingService::looksLikeChinese(QStringView windowText)
{
    if (windowText.contains(QChar(0xFFFD)) || windowText.contains(u"???"))
        return false;
    bool hasIdeograph = false;
    for (char32_t c : windowText.toUcs4()) {
        // Bytes of another encoding often decode as GB 18030 into the private-use area.
        if (isPrivateUse(c))
            return false;
        if (c >= 0x4E00 && c <= 0x9FFF)
            hasIdeograph = true;
    }
    return hasIdeograph;
}

QList<EncodingSample> TextEncodingService::samplesOf(QByteArrayView window, bool windowIsCut)
{
    QList<EncodingSample> samples;
    if (window.isEmpty())
        return samples;
    for (SupportedEncoding encoding : SupportedEncodings::sampleOrder()) {
        StrictTextDecoder decoder(encoding);
        QString text;
        if (!decoder.decode(window, !windowIsCut, text))
            continue;
        QString sample = firstCharacters(text, kSampleLength);
        sample.replace(u'\n', u' ');
        samples.append({encoding, sample, looksLikeChinese(text)});
    }
    return samples;
}

QList<EncodingSample> TextEncodingService::generateSamples(const QString& path) const
{
    try {
        const auto [window, cut] = TextFileInput::readWindow(path, kSampleWindow);
        return samplesOf(window, cut);
    } catch (const ProcessingError&) {
        return {};
    }
}

SupportedEncoding TextEncodingService::detectEncoding(QByteArrayView data)
{
    if (const auto marked = SupportedEncodings::fromByteOrderMark(data))
        return *marked;
    EncodingDetection detection;
    detection.feed(data, true);
    return detection.answer();
}

SupportedEncoding TextEncodingService::detectFileEncoding(const QString& path, const CancellationToken& token)
{
    const FileDescriptor fd = TextFileInput::openRegular(path);
    EncodingDetection detection;
    bool first = true;
    while (true) {
        token.throwIfCancelled();
        const QByteArray chunk = TextFileInput::read(fd.get(), kChunkSize, path);
        if (first) {
            if (const auto marked = SupportedEncodings::fromByteOrderMark(chunk))
                return *marked;
            first = false;
        }
        const bool last = chunk.size() < kChunkSize;
        if (!detection.feed(chunk, last) || last)
            break;
    }
    return detection.answer();
}

TextHeadVerdict TextEncodingService::inspectHead(QByteArrayView head, bool isCut)
{
    if (head.isEmpty())
        return {};
    if (const auto marked = SupportedEncodings::fromByteOrderMark(head))
        return TextHeadVerdict{marked, true, std::nullopt};
    const bool last = !isCut;
    if (const auto utf16 = utf16WithoutMark(head); utf16 && decodesStrictly(*utf16, head, last))
        return TextHeadVerdict{utf16, true, std::nullopt};
    if (head.contains('\0'))
        return TextHeadVerdict{std::nullopt, false, std::nullopt};

    // Valid, and not full of control characters.
    const auto reads = [&](SupportedEncoding encoding) {
        return decodesStrictly(encoding, head, last) && badShare(encoding, head, last) <= kNotTextShare;
    };
    const bool nonAscii = std::any_of(head.begin(), head.end(), [](char c) { return uchar(c) >= 0x80; });
    if (decodesStrictly(SupportedEncoding::Utf8, head, last)) {
        if (nonAscii && reads(SupportedEncoding::Utf8))
            return TextHeadVerdict{SupportedEncoding::Utf8, true, std::nullopt};
    } else {
        // Characters of other encodings rarely form valid UTF-8 sequences: many valid ones
        // beside a few invalid bytes are UTF-8 with damage.
        const LenientTextReading utf8 = LenientTextReading::of(SupportedEncoding::Utf8, head, last);
        const qint64 valid =
            std::count_if(utf8.text.begin(), utf8.text.end(), [](QChar c) { return c.unicode() >= 0x80; });
        if (utf8.invalidSequences > 0 && valid >= 4 * utf8.invalidSequences)
            return TextHeadVerdict{SupportedEncoding::Utf8, true,
                                   TextDecodingFault{utf8.firstInvalidOffset, lineAt(head, utf8.firstInvalidOffset)}};
    }
    // The detector's UTF-16 or UTF-32 without NUL bytes in place is a guess about binary bytes. A
    // legacy reading with C1 controls is none (EUC-KR takes a Word paragraph's curly quotes so).
    const QByteArray answer = detectorAnswer(head);
    auto named = SupportedEncodings::fromCharsetName(answer);
    if (named == SupportedEncoding::Windows1252 && looksLikeLatin9(head))
        named = SupportedEncoding::Iso885915;
    // Central European, DOS and Mac text the detector calls Western reads as no one's text there.
    if (named == SupportedEncoding::Windows1252 || named == SupportedEncoding::Iso885915)
        if (const QByteArray neighbour = neighbourReadingNoWesternOne(head, last, *named); !neighbour.isEmpty())
            return TextHeadVerdict{std::nullopt, true, std::nullopt, neighbour};
    if (named && !SupportedEncodings::isWide(*named) && reads(*named)
        && (*named == SupportedEncoding::Utf8 || !hasC1Control(LenientTextReading::of(*named, head, last).text)))
        return TextHeadVerdict{named, true, std::nullopt};
    if (!named && !answer.isEmpty())
        if (const std::optional<SupportedEncoding> same = offeredReadingOf(head, last, answer); same && reads(*same)) {
            if (*same == SupportedEncoding::Windows1252 || *same == SupportedEncoding::Iso885915)
                if (const QByteArray neighbour = neighbourReadingNoWesternOne(head, last, *same); !neighbour.isEmpty())
                    return TextHeadVerdict{std::nullopt, true, std::nullopt, neighbour};
            return TextHeadVerdict{same, true, std::nullopt};
        }
    if (!named && !answer.isEmpty() && reads(SupportedEncoding::Windows1252)
        && westernReadsBetterThan(head, last, answer))
        return TextHeadVerdict{looksLikeLatin9(head) ? SupportedEncoding::Iso885915 : SupportedEncoding::Windows1252,
                               true, std::nullopt};

    const QList<SupportedEncoding>& candidates = SupportedEncodings::detectionOrder();
    const bool noText = std::all_of(candidates.begin(), candidates.end(), [&](SupportedEncoding encoding) {
        return badShare(encoding, head, last) > kNotTextShare;
    });
    TextHeadVerdict verdict{std::nullopt, !noText, std::nullopt};
    if (!named && !noText)
        verdict.foreignCharset = textReadingCharset(head, last, answer);
    return verdict;
}

bool TextEncodingService::readsOtherwiseIn(QByteArrayView head, bool isCut, const QByteArray& charset,
                                           SupportedEncoding chosen)
{
    // A charset ICU cannot read here cannot be compared: the detector's word stands.
    if (!canOpenCharset(charset))
        return true;
    const std::optional<QString> foreign = decodeInCharset(charset, head, !isCut);
    if (!foreign || hasC1Control(*foreign))
        return false; // no reading of text in that charset either
    StrictTextDecoder decoder(chosen);
    QString text;
    return !decoder.decode(head, !isCut, text) || text != *foreign;
}

std::optional<SupportedEncoding> TextEncodingService::preselect(const QList<EncodingSample>& samples,
                                                                QByteArrayView head)
{
    if (const TextHeadVerdict verdict = inspectHead(head, head.size() >= kDetectorWindow); verdict.encoding)
        return verdict.encoding;
    for (const EncodingSample& sample : samples)
        if (sample.isLikelyValid)
            return sample.encoding;
    return std::nullopt;
}

QByteArray TextEncodingService::readHead(const QString& path)
{
    try {
        return TextFileInput::readWindow(path, kDetectorWindow).first;
    } catch (const ProcessingError&) {
        return {};
    }
}

QString TextEncodingService::readPreview(const QString& path, SupportedEncoding encoding, int maxCharacters)
{
    const auto decodeWindow = [&](qint64 offset) {
        const auto [window, cut] = TextFileInput::readWindow(path, kPreviewWindow, offset);
        StrictTextDecoder decoder(encoding);
        QString text;
        if (!decoder.decode(window, !cut, text))
            throw ProcessingError::unreadableFile(path);
        return std::pair(text, cut);
    };
    const auto [text, cut] = decodeWindow(0);
    const QString start = firstCharacters(text, maxCharacters);
    if (hasNonAscii(start))
        return start;
    // A file that starts in English shows where its other characters begin.
    static const QString skipped = QStringLiteral("…\n");
    const auto firstOther = std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
    if (firstOther != text.end()) {
        const qsizetype lineStart = text.lastIndexOf(u'\n', firstOther - text.begin()) + 1;
        return lineStart == 0 ? start : skipped + firstCharacters(text.mid(lineStart), maxCharacters);
    }
    if (!cut || !keepsLineFeeds(encoding))
        return start;
    // Further on, a line starts after a line-feed byte in every encoding that keeps them.
    const QByteArray head = readHead(path);
    const auto firstByte = std::find_if(head.begin(), head.end(), [](char c) { return uchar(c) >= 0x80; });
    if (firstByte == head.end())
        return start;
    const qsizetype lineStart = head.lastIndexOf('\n', firstByte - head.begin()) + 1;
    return skipped + firstCharacters(decodeWindow(lineStart).first, maxCharacters);
}

std::pair<QString, QString> TextEncodingService::outputNameParts(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot starts a hidden name, not an extension.
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    if (extension.isEmpty())
        extension = QStringLiteral("txt");
    base += QStringLiteral("-utf8");
    base.replace(u'/', u'-');
    return {base, extension};
}

QString TextEncodingService::convert(const QString& path, SupportedEncoding from, SupportedEncoding to,
                                     const CancellationToken& token) const
{
    if (!m_exporter)
        throw ProcessingError::unableToWrite();
    const FileDescriptor input = TextFileInput::openRegular(path);
    const auto [base, extension] = outputNameParts(path);
    const QString target = m_exporter->uniqueFilePath(base, extension);

    // Written under a hidden temporary name in the output folder, renamed when complete;
    // removed on every failure, and at the next start when the program never finished it.
    QTemporaryFile temporary(m_exporter->filePath(OutputLeftovers::temporaryName(QStringLiteral("converting"))));
    if (!temporary.open())
        throw FileSystemError(temporary.errorString(), m_exporter->directoryPath());
    const int output = temporary.handle();
    auto writeAll = [&](const QByteArray& bytes) {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(output, bytes.constData() + written, size_t(bytes.size() - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw FileSystemError::fromErrno(errno, target);
            written += put;
        }
    };

    StrictTextDecoder decoder(from);
    StrictTextEncoder encoder(to);
    QString text;
    QByteArray bytes;
    bool last = false;
    qint64 chunkStart = 0;
    qint64 linesBefore = 0;
    while (!last) {
        token.throwIfCancelled();
        const QByteArray chunk = TextFileInput::read(input.get(), kChunkSize, path);
        last = chunk.size() < kChunkSize;
        text.clear();
        if (!decoder.decode(chunk, last, text)) {
            const qint64 offset = decoder.failureOffset();
            const qint64 line = keepsLineFeeds(from) ? linesBefore + lineAt(chunk, offset - chunkStart) : 0;
            throw TextDecodingFailed(path, {offset, line});
        }
        chunkStart += chunk.size();
        linesBefore += chunk.count('\n');
        bytes.clear();
        if (!encoder.encode(text, last, bytes))
            throw ProcessingError::unableToWrite();
        writeAll(bytes);
    }
    if (::fsync(output) != 0)
        throw FileSystemError::fromErrno(errno, target);
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    token.throwIfCancelled();
    if (const int error = FileOperations::renameNoReplace(temporary.fileName(), target); error != 0)
        throw FileSystemError::fromErrno(error, target);
    temporary.setAutoRemove(false);
    return target;
}
