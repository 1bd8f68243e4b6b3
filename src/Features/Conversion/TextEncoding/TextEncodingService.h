#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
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

    TextEncodingService() = default;
    explicit TextEncodingService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // The samples in card order, for the encodings that decode the first 2,048 bytes; a
    // character cut by the window's end is left out, not counted as invalid. Empty when the
    // file is empty or cannot be read.
    QList<EncodingSample> generateSamples(const QString& path) const;
    static QList<EncodingSample> samplesOf(QByteArrayView window, bool windowIsCut);
    // Correctly decoded Chinese, by its look: CJK ideographs, and no replacement
    // characters, private-use characters or "???".
    static bool looksLikeChinese(QStringView sampleText, QStringView windowText);

    // The encoding a whole file's bytes name by their byte-order mark, else the first of
    // the detection order that decodes them all, else GB 18030.
    static SupportedEncoding detectEncoding(QByteArrayView data);
    // The same for a file, read in pieces. Throws ProcessingError::unreadableFile,
    // OperationCancelled.
    static SupportedEncoding detectFileEncoding(const QString& path, const CancellationToken& token = CancellationToken());

    // The encoding to start with, when the start of the file decides it: a byte-order mark;
    // valid UTF-8 holding non-ASCII bytes (Chinese in UTF-8 often also reads as plausible
    // GB 18030); the one likely-valid sample; among several, the one a statistical
    // detector names over `head`, else the first.
    static std::optional<SupportedEncoding> preselect(const QList<EncodingSample>& samples, QByteArrayView head);
    // The first 64 KiB of a file (empty when it cannot be read).
    static QByteArray readHead(const QString& path);

    // The first `maxCharacters` characters of the first 16 KiB read in `encoding`. Throws
    // ProcessingError::unreadableFile when the file cannot be read or the window does not
    // decode (a character cut by the window's end does not count).
    static QString readPreview(const QString& path, SupportedEncoding encoding, int maxCharacters);

    // Writes the file re-encoded into a new file of the output folder and returns its path.
    // Throws ProcessingError::unreadableFile (input unreadable or not valid in `from`),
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
