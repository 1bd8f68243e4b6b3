/*
 * Extracts the sound of small generated movies with AudioExtractionService and reads the resulting
 * files back to check their codec, sample rate and length. Sources and results live in separate
 * temporary directories, so a listing of the output directory shows just what the service wrote:
 * two files after two successful runs, none after refused ones. Naming and the raw values of the
 * formats are checked without converting anything, apart from one repeated extraction that must
 * give two different files.
 */
#include "Features/Conversion/AudioExtractionService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AudioExtractionServiceTest : public ::testing::Test {
protected:
    // Makes a movie with stereo sound at the given rate. With the options left at their defaults,
    // as in the silent test, the movie has no sound.
    QString source(const QString& name, int sampleRate)
    {
        VideoTestFiles::MovieOptions options;
        options.audioSampleRate = sampleRate;
        options.audioChannels = 2;
        const QString path = m_sources.filePath(name);
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options));
        return path;
    }
    // Hidden files are included so that a partial file with a leading dot would be noticed.
    QStringList outputs() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_sources;
    QTemporaryDir m_out;
    // Built from m_out's path, so m_out has to be declared above it.
    AudioExtractionService m_service{FileExportService(m_out.path())};
};

} // namespace

TEST_F(AudioExtractionServiceTest, AacSoundBecomesM4aOrPcmWav)
{
    const QString movie = source(QStringLiteral("Trip Clip.mov"), 44100);
    const QString m4a = m_service.extractAudio(movie, AudioExportFormat::M4a);
    // The base name is followed by "-audio-" and an upper-case UUID: groups of 8, 4, 4, 4 and 12
    // hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Trip Clip-audio-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.m4a$"))
                    .match(QFileInfo(m4a).fileName())
                    .hasMatch())
        << m4a.toStdString();
    const auto m4aFacts = VideoTestFiles::readFacts(m4a);
    EXPECT_EQ(m4aFacts.audioCodec, QStringLiteral("aac"));
    EXPECT_TRUE(m4aFacts.videoCodec.isEmpty());
    // Compressed sound is stored in whole frames, so the length is not exact: 1024 samples at
    // 44100 Hz are about 0.023 s. The check accepts 0.85 to 1.15 s.
    EXPECT_NEAR(m4aFacts.durationSeconds, 1.0, 0.15);

    // The usual case: AAC sound, decoded to PCM.
    const QString wav = m_service.extractAudio(movie, AudioExportFormat::Wav);
    const auto wavFacts = VideoTestFiles::readFacts(wav);
    EXPECT_EQ(wavFacts.formatName, QStringLiteral("wav"));
    // Signed 16-bit little-endian samples; the rate below stays that of the source.
    EXPECT_EQ(wavFacts.audioCodec, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(wavFacts.sampleRate, 44100);
    EXPECT_NEAR(wavFacts.durationSeconds, 1.0, 0.15);
    EXPECT_EQ(outputs().size(), 2);
}

TEST_F(AudioExtractionServiceTest, NamesKeepEverythingBeforeTheLastDot)
{
    // Only the part after the last dot is dropped. A name without a dot stays whole, and so does
    // ".hidden", whose only dot comes first and would otherwise leave an empty base. Folders are
    // removed.
    const struct {
        const char* source;
        const char* base;
    } cases[] = {{"a.b.mov", "a.b-audio"},
                 {"clip", "clip-audio"},
                 {"Trip Clip.mov", "Trip Clip-audio"},
                 {"/x/y/.hidden", ".hidden-audio"}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioExtractionService::outputBaseName(QString::fromUtf8(c.source)), QString::fromUtf8(c.base));
    const QString movie = source(QStringLiteral("a.b.mov"), 48000);
    const QString first = m_service.extractAudio(movie, AudioExportFormat::M4a);
    // The same source extracted twice must not overwrite the first result; the unique part of the
    // name keeps them apart.
    const QString second = m_service.extractAudio(movie, AudioExportFormat::M4a);
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("a.b-audio-")));
}

TEST_F(AudioExtractionServiceTest, SilentOrUnreadableSourcesLeaveNoFile)
{
    VideoTestFiles::MovieOptions silent;
    const QString quiet = m_sources.filePath(QStringLiteral("quiet.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(quiet, silent));
    EXPECT_THROW(
        {
            try {
                m_service.extractAudio(quiet, AudioExportFormat::Wav);
            } catch (const ProcessingError& e) {
                EXPECT_EQ(e.errorCase(), ProcessingError::Case::InvalidVideoRange);
                // Said as what it is: this video has no sound.
                EXPECT_EQ(e.errorDescription(), AppLocalization::format(QStringLiteral("media-refusal.no-sound"),
                                                                        {QStringLiteral("quiet.mp4")}));
                // The inner handler checks the details, then throws again so that EXPECT_THROW
                // still sees the exception.
                throw;
            }
        },
        ProcessingError);
    const QString fake = m_sources.filePath(QStringLiteral("fake.mov"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header line of a playlist under a movie's name: the extension fits but the content does
    // not.
    file.write("#EXTM3U\n");
    file.close();
    EXPECT_THROW(m_service.extractAudio(fake, AudioExportFormat::M4a), ProcessingError);
    const QString flash = m_sources.filePath(QStringLiteral("old.flv"));
    // The bytes are the same as in quiet.mp4, which was refused for having no sound. Under the
    // .flv name the error is unreadableFile instead, so the name alone changes the outcome.
    ASSERT_TRUE(QFile::copy(quiet, flash));
    try {
        m_service.extractAudio(flash, AudioExportFormat::M4a);
        ADD_FAILURE() << "took a Flash video";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e, ProcessingError::unreadableFile(flash));
        EXPECT_TRUE(e.errorDescription().contains(QStringLiteral("old.flv"))) << e.what();
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST(AudioExportFormat, RawValuesRoundTrip)
{
    for (AudioExportFormat format : AudioExportFormats::allCases())
        EXPECT_EQ(AudioExportFormats::fromRawValue(AudioExportFormats::rawValue(format)), format);
    // Lookup of an unknown value gives an empty result, not a default format.
    EXPECT_FALSE(AudioExportFormats::fromRawValue(u"M4A"));
}
