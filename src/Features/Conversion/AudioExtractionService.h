#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/FileExportService.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The output format of the audio extraction; its raw value is also its label.
enum class AudioExportFormat { M4a, Wav };

struct AudioExportFormats : EnumRawValues<AudioExportFormats, AudioExportFormat> {
    static constexpr EnumText<AudioExportFormat> rawValues[] = {
        {AudioExportFormat::M4a, u"M4A (AAC 高清)"},
        {AudioExportFormat::Wav, u"WAV (无损音频)"},
    };
    static QString fileExtension(AudioExportFormat format); // "m4a", "wav"
};

// Writes a video's sound into a new file in the output folder, named after the source
// ("<base>-audio-<UUID>.m4a"): AAC at 192 kb/s in M4A, or PCM in WAV (16-bit, 24-bit for deeper
// sources; every source codec is decoded, so AAC sound becomes a WAV too).
class AudioExtractionService {
public:
    explicit AudioExtractionService(FileExportService exporter);

    // Runs on the calling thread (never the GUI thread). Throws
    // ProcessingError::unreadableFile(source) for a file that is no readable media file (told
    // as a container the tool does not take when its kind is not one the media core opens),
    // ProcessingError::invalidVideoRange told as "no sound" when it has none,
    // ProcessingError::unableToWrite
    // when the output cannot be written. The file is written under a temporary name and
    // renamed without replacing; a failed extraction leaves no file.
    QString extractAudio(const QString& sourcePath, AudioExportFormat format) const;

    // The source's name without its last extension, "-audio" appended, "/" made "-".
    static QString outputBaseName(const QString& sourcePath);

private:
    FileExportService m_exporter;
};
