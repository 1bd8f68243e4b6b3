#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/TextEncoding/SupportedEncoding.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// How the first bytes of a file read in one encoding.
struct EncodingSample {
    SupportedEncoding encoding = SupportedEncoding::Utf8;
    QString sampleText; // at most 40 characters, line feeds shown as spaces
    bool isLikelyValid = false;
    friend bool operator==(const EncodingSample&, const EncodingSample&) = default;
};

// Where a file stops being valid in an encoding: the first invalid byte, counted from 0, and
// its line, counted from 1 (0 when the encoding does not keep line feeds as single bytes).
struct TextDecodingFault {
    qint64 offset = 0;
    qint64 line = 0;
    friend bool operator==(const TextDecodingFault&, const TextDecodingFault&) = default;
};

// What the start of a file says about reading it.
struct TextHeadVerdict {
    // The encoding the bytes decide on their own; none: the samples and the whole file decide.
    std::optional<SupportedEncoding> encoding;
    // False for bytes that are no text: NUL bytes outside UTF-16, or mostly invalid in every
    // encoding.
    bool isText = true;
    // For UTF-8 text with a few invalid bytes: the first of them.
    std::optional<TextDecodingFault> fault;
    // When nothing is decided: the statistical detector's answer if it is an encoding the
    // converter does not read (EUC-JP, KOI8-R...), by the detector's name for it.
    QByteArray foreignCharset{};
};

// A conversion stopped by bytes that are invalid in the source encoding.
class TextDecodingFailed : public ProcessingError {
public:
    TextDecodingFailed(const QString& path, TextDecodingFault fault)
        : ProcessingError(ProcessingError::unreadableFile(path)), m_fault(fault)
    {
    }
    const TextDecodingFault& fault() const { return m_fault; }

private:
    TextDecodingFault m_fault;
};

// Reads a text file in the encodings the converter knows and writes converted copies. Every
// read takes regular files only, opened read-only, so no read waits on a pipe or a device;
// the input is never changed. Whole files stream through in pieces, so their size is not
// limited by memory. Sampling, detection and preview need no output folder.
class TextEncodingService {
public:
    static constexpr qsizetype kSampleWindow = 2048;
    static constexpr int kSampleLength = 40;
    static constexpr qsizetype kPreviewWindow = 0x4000;
    static constexpr qsizetype kDetectorWindow = 64 * 1024;
    static constexpr qsizetype kChunkSize = 1024 * 1024;
    // Bytes that are invalid, or control characters no text holds, in more than this share
    // of what every encoding reads make a file no text.
    static constexpr double kNotTextShare = 0.1;

    TextEncodingService() = default;
    explicit TextEncodingService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // The samples in card order, for the encodings that decode the first 2,048 bytes; a
    // character cut by the window's end is left out, not counted as invalid. Empty when the
    // file is empty or cannot be read.
    QList<EncodingSample> generateSamples(const QString& path) const;
    static QList<EncodingSample> samplesOf(QByteArrayView window, bool windowIsCut);
    // Correctly decoded Chinese, by the look of the whole sample window: CJK ideographs, and
    // no replacement characters, private-use characters or "???".
    static bool looksLikeChinese(QStringView windowText);

    // The encoding a whole file's bytes name by their byte-order mark, else the first of
    // the detection order that decodes them all without C1 controls (the reading of bytes a
    // legacy code page has no character for), else the first that decodes them all, else
    // GB 18030.
    static SupportedEncoding detectEncoding(QByteArrayView data);
    // The same for a file, read in pieces. Throws ProcessingError::unreadableFile,
    // OperationCancelled.
    static SupportedEncoding detectFileEncoding(const QString& path,
                                                const CancellationToken& token = CancellationToken());

    // What the first 64 KiB of a file (`head`; `isCut` when the file goes on) decide, in this
    // order: a byte-order mark; UTF-16 by its NUL bytes, in the byte order that reads as text
    // (when neither does clearly, its NUL bytes make it no text); other NUL bytes make no text;
    // valid UTF-8 holding non-ASCII bytes (Chinese in UTF-8 often also reads as plausible
    // GB 18030); UTF-8 with a few invalid bytes (with the first of them); the statistical
    // detector, when it names an encoding that decodes the bytes, or names another that one of
    // ours reads as the same text (differing at most in punctuation, the offered one reading it
    // as such), or names a single-byte code page that Windows-1252 reads as plausibly
    // (ReadingPlausibility); otherwise nothing is decided, unless every encoding reads them as
    // mostly invalid (no text). A legacy reading that holds C1 controls is not taken from the
    // detector.
    static TextHeadVerdict inspectHead(QByteArrayView head, bool isCut);
    // Whether `charset` (a detector's name) reads `head` as other text than `chosen` does, so
    // converting from `chosen` would garble it: true too for a charset ICU cannot read on this
    // system, and false when `charset` reads no text there (invalid bytes, C1 controls).
    static bool readsOtherwiseIn(QByteArrayView head, bool isCut, const QByteArray& charset, SupportedEncoding chosen);
    // The encoding to start with: what the head decides, else the first likely-valid sample.
    static std::optional<SupportedEncoding> preselect(const QList<EncodingSample>& samples, QByteArrayView head);
    // The first 64 KiB of a file (empty when it cannot be read).
    static QByteArray readHead(const QString& path);

    // The first `maxCharacters` characters of the first 16 KiB read in `encoding`; when they
    // are all ASCII and the file's first 64 KiB hold other characters, the lines from the one
    // that holds the first of them, after a line "…". Throws ProcessingError::unreadableFile
    // when the file cannot be read or the window does not decode (a character cut by the
    // window's end does not count).
    static QString readPreview(const QString& path, SupportedEncoding encoding, int maxCharacters);

    // Writes the file re-encoded into a new file of the output folder and returns its path.
    // Throws TextDecodingFailed (not valid in `from`), ProcessingError::unreadableFile (input
    // unreadable),
    // ProcessingError::unableToWrite (a character `to` cannot hold, or no output folder),
    // FileSystemError (the write), OperationCancelled. Nothing is left behind on failure.
    QString convert(const QString& path, SupportedEncoding from, SupportedEncoding to,
                    const CancellationToken& token = CancellationToken()) const;
    // "<base>-utf8" and the extension ("txt" when there is none) of the output for `path`.
    static std::pair<QString, QString> outputNameParts(const QString& path);

    // The first `count` user-perceived characters of `text`.
    static QString firstCharacters(const QString& text, int count);

private:
    std::optional<FileExportService> m_exporter;
};
