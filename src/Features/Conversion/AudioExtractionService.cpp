/*
 * Turns the sound of a media file into a new M4A or WAV file. The source is checked by suffix,
 * then by probing, before an output name is chosen. The transcoder writes to a temporary neighbour
 * of the final path, and a rename that does not replace puts the result in place.
 */
#include "Features/Conversion/AudioExtractionService.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/Media/MediaTranscoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

constexpr EnumText<AudioExportFormat> audioFormatExtensions[] = {
    {AudioExportFormat::M4a, u"m4a"},
    {AudioExportFormat::Wav, u"wav"},
};

QString AudioExportFormats::fileExtension(AudioExportFormat format)
{
    return EnumTexts::text(audioFormatExtensions, format);
}

AudioExtractionService::AudioExtractionService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString AudioExtractionService::outputBaseName(const QString& sourcePath)
{
    // Only a dot after the first character starts an extension: "talk.final.mp4" gives
    // "talk.final-audio", while ".mp4" gives ".mp4-audio".
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    QString base = dot > 0 ? name.left(dot) : name;
    base += QStringLiteral("-audio");
    base.replace(u'/', u'-');
    return base;
}

QString AudioExtractionService::extractAudio(const QString& sourcePath, AudioExportFormat format) const
{
    // A kind of file the media core does not open is named as such, not as unreadable.
    if (!MediaFile::demuxerName(QFileInfo(sourcePath).suffix()))
        throw MediaRefusal::containerNotTaken(sourcePath, MediaFile::videoExtensions());
    const std::optional<MediaProbe> probe = MediaProbe::read(sourcePath);
    if (!probe)
        throw ProcessingError::unreadableFile(sourcePath);
    if (!probe->hasAudio())
        throw MediaRefusal::noSound(sourcePath);

    const QString finalPath =
        m_exporter.uniqueFilePath(outputBaseName(sourcePath), AudioExportFormats::fileExtension(format));
    const QFileInfo finalInfo(finalPath);
    MediaTranscodeRequest request;
    request.inputPath = sourcePath;
    // The temporary file lies in the final file's folder, so the rename need not copy across
    // folders: "a.m4a" is first written as ".a.m4a.part".
    request.outputPath = finalInfo.dir().filePath(u'.' + finalInfo.fileName() + QStringLiteral(".part"));
    request.container = format == AudioExportFormat::Wav ? MediaTranscodeRequest::Container::Wav
                                                         : MediaTranscodeRequest::Container::M4a;
    request.includeVideo = false;
    request.includeAudio = true;
    request.audioBitRate = 192000;
    // The range runs one second past the probed length, so a 60-second source asks for 61.
    request.start = 0;
    // A file that names no duration is read to its end.
    request.duration = probe->hasFiniteDuration() ? probe->durationSeconds + 1 : 1e9;
    // Extraction cannot be stopped once started.
    MediaTranscoder::run(request, CancellationToken());
    // The final name may have been taken since it was chosen. The temporary file is then removed
    // before the error is thrown.
    if (FileOperations::renameNoReplace(request.outputPath, finalPath) != 0) {
        QFile::remove(request.outputPath);
        throw ProcessingError::unableToWrite();
    }
    return finalPath;
}
