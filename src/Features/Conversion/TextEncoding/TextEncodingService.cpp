#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"
#include "Features/Conversion/TextEncoding/TextFileInput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include <uchardet/uchardet.h>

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

// Feeds every piece to the decoders of the detection order; the answer is the first that
// decoded everything.
class EncodingDetection {
public:
    EncodingDetection()
    {
        for (SupportedEncoding encoding : SupportedEncodings::detectionOrder())
            m_decoders.push_back(std::make_unique<StrictTextDecoder>(encoding));
    }
    // False once every decoder has failed (nothing more to learn).
    bool feed(QByteArrayView bytes, bool last)
    {
        bool anyAlive = false;
        for (const auto& decoder : m_decoders) {
            m_scratch.clear();
            if (!decoder->hasFailed() && decoder->decode(bytes, last, m_scratch))
                anyAlive = true;
        }
        return anyAlive;
    }
    SupportedEncoding answer() const
    {
        for (qsizetype k = 0; k < qsizetype(m_decoders.size()); ++k)
            if (!m_decoders[size_t(k)]->hasFailed())
                return SupportedEncodings::detectionOrder().at(k);
        return SupportedEncoding::Gb18030;
    }

private:
    std::vector<std::unique_ptr<StrictTextDecoder>> m_decoders;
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

bool TextEncodingService::looksLikeChinese(QStringView sampleText, QStringView windowText)
{
    if (sampleText.contains(QChar(0xFFFD)) || sampleText.contains(u"???"))
        return false;
    bool hasIdeograph = false;
    for (char32_t c : sampleText.toUcs4())
        if (c >= 0x4E00 && c <= 0x9FFF)
            hasIdeograph = true;
    if (!hasIdeograph)
        return false;
    // Bytes of another encoding often decode as GB 18030 into the private-use area.
    for (char32_t c : windowText.toUcs4())
        if (isPrivateUse(c))
            return false;
    return true;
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
        samples.append({encoding, sample, looksLikeChinese(sample, text)});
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

std::optional<SupportedEncoding> TextEncodingService::preselect(const QList<EncodingSample>& samples,
                                                                QByteArrayView head)
{
    if (const auto marked = SupportedEncodings::fromByteOrderMark(head))
        return marked;
    const QByteArrayView window = head.first(std::min(head.size(), kSampleWindow));
    const bool hasNonAscii = std::any_of(window.begin(), window.end(), [](char c) { return uchar(c) >= 0x80; });
    QList<SupportedEncoding> likely;
    for (const EncodingSample& sample : samples) {
        if (sample.encoding == SupportedEncoding::Utf8 && hasNonAscii)
            return SupportedEncoding::Utf8;
        if (sample.isLikelyValid)
            likely.append(sample.encoding);
    }
    if (likely.size() <= 1)
        return likely.isEmpty() ? std::nullopt : std::optional(likely.first());
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (detector && uchardet_handle_data(detector.get(), head.data(), size_t(head.size())) == 0) {
        uchardet_data_end(detector.get());
        const auto named = SupportedEncodings::fromCharsetName(uchardet_get_charset(detector.get()));
        if (named && likely.contains(*named))
            return named;
    }
    return likely.first();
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
    const auto [window, cut] = TextFileInput::readWindow(path, kPreviewWindow);
    StrictTextDecoder decoder(encoding);
    QString text;
    if (!decoder.decode(window, !cut, text))
        throw ProcessingError::unreadableFile(path);
    return firstCharacters(text, maxCharacters);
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

    // Written under a temporary name in the output folder, renamed when complete; removed
    // on every failure.
    QTemporaryFile temporary(m_exporter->filePath(QStringLiteral(".converting-XXXXXX.part")));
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
    while (!last) {
        token.throwIfCancelled();
        const QByteArray chunk = TextFileInput::read(input.get(), kChunkSize, path);
        last = chunk.size() < kChunkSize;
        text.clear();
        if (!decoder.decode(chunk, last, text))
            throw ProcessingError::unreadableFile(path);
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
