/*
 * Checks what PhotoFileMetadata reads from pictures and movies: capture date and its source, size,
 * kind, identifiers and the selfie, screenshot and recording flags. The tests write real files
 * into a temporary directory, call PhotoFileMetadata::read on their paths and compare the
 * resulting facts; the name parser dateFromName is also called directly. Together they pin an
 * order for the date: embedded metadata first, then a date and time in the file name, then the
 * file's modification time. Damaged input must come back as facts without throwing. Local helpers
 * make the cases the shared test writers are not used for, namely rotated movies and files of
 * arbitrary bytes.
 */
#include "Platform/PhotoLibrary/PhotoFileMetadata.h"

#include "Core/Services/ImageTestFiles.h"
#include "Platform/PhotoLibrary/PhotoFileTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

namespace {

using PhotoFileTestFiles::dated;
using PhotoFileTestFiles::ExifFields;
using PhotoFileTestFiles::fillExif;
using PhotoFileTestFiles::iphoneMakerNote;
using PhotoFileTestFiles::withComment;
using PhotoFileTestFiles::withLens;
using PhotoFileTestFiles::withMakerNote;
using PhotoFileTestFiles::writeHeicWithExif;
using PhotoFileTestFiles::writeJpeg;

// The two identifiers differ on purpose, so a reader that mixes up the burst and content entries
// of a maker note fails the comparisons.
const char kContentId[] = "0C8E5A1F-2B3C-4D5E-9F60-718293A4B5C6";
const char kBurstId[] = "7F3E1B2C-9A4D-4E5F-8B6A-1C2D3E4F5A6B";

// A copy of a movie whose video track is shown turned by `degrees`, as a phone held upright
// records it.
bool writeTurnedCopy(const QString& from, const QString& to, int degrees)
{
    // Must start as null: avformat_open_input then allocates the context itself, and on failure it
    // leaves nothing to free, so the early return needs no cleanup.
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(from).constData(), nullptr, nullptr) < 0)
        return false;
    // Stays null when probing the input fails, which the cleanup below allows for. From here on
    // every failure only clears `ok` and falls through to that one cleanup path.
    AVFormatContext* output = nullptr;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0
              && avformat_alloc_output_context2(&output, nullptr, "mov", QFile::encodeName(to).constData()) >= 0;
    // Output streams are added in input order, so a packet's stream_index names the same stream in
    // both files and needs no mapping.
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (!ok)
            break;
        // The tag copied along with the parameters belongs to the source container. Zero lets the
        // mov muxer pick one it accepts; a foreign tag can make writing the header fail.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        // The display matrix is 3 by 3 32-bit integers, 36 bytes, and belongs to the stream, so it
        // is not freed here. It must be attached before the header is written. The frames
        // themselves are not rotated, so the coded size stays as in the source.
        auto* matrix =
            reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        ok = matrix != nullptr;
        if (ok)
            av_display_rotation_set(matrix, degrees);
    }
    // The muxer writes through `pb`, so the file has to be open before the header goes out.
    ok = ok && avio_open(&output->pb, QFile::encodeName(to).constData(), AVIO_FLAG_WRITE) >= 0
         && avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(input, packet) >= 0) {
        // avformat_write_header may replace the time base suggested above, so the output's value
        // is read here, after the header, and not assumed equal to the input's. Without rescaling,
        // the copy could get a wrong duration.
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        // Takes over the packet's reference and leaves the packet blank, also on error, so the
        // unref after it is harmless and the packet can be reused.
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    // The trailer completes the mov file, including the index without which it cannot be read, so
    // it has to come before the file is closed. It is skipped after a failure, since it may only
    // follow a successful header.
    ok = ok && av_write_trailer(output) == 0;
    av_packet_free(&packet);
    // Freeing the context does not close the file it writes to, so this comes first. `pb` is still
    // null if opening failed.
    if (output && output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return ok;
}

// An empty array counts as success: zero bytes written equals size zero, and opening has already
// created the file. The empty.png and empty.mp4 cases rely on that. The file is closed on return,
// so the bytes are on hand for the next reader.
bool writeMetadataBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array, so callers first assert that the
// file was written.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so each gets its own directory and names such as
// IMG_0001 can be used again without clashing.
class PhotoFileMetadataTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to an invalid
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Asks the file system and not the clock, so the expected value has the same rounding as the
    // one under test. The file must already be written.
    qint64 fileTimeMs(const QString& name) const { return QFileInfo(path(name)).lastModified().toMSecsSinceEpoch(); }

    // Deletes the directory and the files in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// None of the names used here holds a date, so an EXIF date that is rejected has to fall through
// to the file time.
TEST_F(PhotoFileMetadataTest, JpegCaptureDateFromExifWithAndWithoutOffset)
{
    const QDate day(2023, 7, 14);
    const QTime time(10, 20, 30);
    struct Case {
        const char* name;
        ExifFields exif;
        QDateTime expected; // invalid: the file time
    };
    // Offsets are in seconds: -05:30 is -(5 * 3600 + 30 * 60) = -19800. Subseconds are a decimal
    // fraction, so "25" means 0.25 s, 250 ms and not 25. An impossible offset such as +99:00 is
    // dropped alone: the date is kept and read as local time, just as when there is no offset.
    const Case cases[] = {
        {"local.jpg", dated("2023:07:14 10:20:30"), QDateTime(day, time)},
        {"east.jpg", dated("2023:07:14 10:20:30", nullptr, "+02:00"), QDateTime(day, time, QTimeZone(7200))},
        {"west.jpg", dated("2023:07:14 10:20:30", nullptr, "-05:30"), QDateTime(day, time, QTimeZone(-19800))},
        {"fraction.jpg", dated("2023:07:14 10:20:30", "25", "+00:00"), QDateTime(day, {10, 20, 30, 250}, QTimeZone(0))},
        {"absurd-offset.jpg", dated("2023:07:14 10:20:30", nullptr, "+99:00"), QDateTime(day, time)},
        {"zero-date.jpg", dated("0000:00:00 00:00:00"), QDateTime()},
        {"impossible-date.jpg", dated("2023:13:45 99:61:00"), QDateTime()},
        {"not-a-date.jpg", dated("yesterday"), QDateTime()},
        {"no-date.jpg", ExifFields(), QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeJpeg(path(c.name), c.exif));
        const PhotoFileMetadata facts = PhotoFileMetadata::read(path(c.name));
        EXPECT_EQ(facts.kind, PhotoMediaKind::photo);
        EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), QSize(48, 32));
        // Fatal, because the comparison after it means nothing for an invalid date.
        ASSERT_TRUE(facts.creationDate.isValid());
        EXPECT_EQ(facts.creationDate.toMSecsSinceEpoch(),
                  c.expected.isValid() ? c.expected.toMSecsSinceEpoch() : fileTimeMs(c.name));
        EXPECT_EQ(facts.dateSource, c.expected.isValid() ? PhotoDateSource::metadata : PhotoDateSource::fileTime);
        EXPECT_TRUE(facts.decodable);
    }
}

TEST_F(PhotoFileMetadataTest, CaptureTimeFromCameraAndScreenshotNames)
{
    // Without a zone argument QDateTime means local time, which is how names are read, except the
    // PXL_ ones, whose time is UTC.
    const auto local = [](int y, int mo, int d, int h, int mi, int s) { return QDateTime({y, mo, d}, {h, mi, s}); };
    const QDateTime none;
    // Names come without extension. Twelve-hour clocks are converted: 下午3.04.05 is 15:04:05,
    // 1.02.03 PM is 13:02:03 and 12.02.03 AM is 00:02:03, while 13.02.03 PM is refused. The PM
    // marker may follow a narrow no-break space. A suffix set off by an underscore is tolerated,
    // as in 030405_1, but a seventh digit directly after the time, 0304051, rejects the name;
    // after PXL_ three more digits are milliseconds.
    const struct {
        const char* baseName;
        QDateTime expected;
    } cases[] = {
        {"Screenshot_20250101-101010", local(2025, 1, 1, 10, 10, 10)},
        {"Screenshot_20250101-101010_Chrome", local(2025, 1, 1, 10, 10, 10)},
        {"Screenshot_2014-01-02-10-11-12", local(2014, 1, 2, 10, 11, 12)},
        {"Screenshot_20250101_101010", local(2025, 1, 1, 10, 10, 10)},
        {"截屏2026-11-02 10.11.12", local(2026, 11, 2, 10, 11, 12)},
        {"屏幕快照 2019-01-02 下午3.04.05", local(2019, 1, 2, 15, 4, 5)},
        {"IMG_20240102_030405", local(2024, 1, 2, 3, 4, 5)},
        {"IMG_20240102_030405_1", local(2024, 1, 2, 3, 4, 5)},
        {"VID_20240102_030405", local(2024, 1, 2, 3, 4, 5)},
        {"PXL_20240102_030405123", QDateTime({2024, 1, 2}, {3, 4, 5, 123}, QTimeZone::utc())},
        {"PXL_20240102_030405123.MP", QDateTime({2024, 1, 2}, {3, 4, 5, 123}, QTimeZone::utc())},
        {"20240102_030405", local(2024, 1, 2, 3, 4, 5)},
        {"Screenshot 2024-01-02 at 10.11.12", local(2024, 1, 2, 10, 11, 12)},
        {"Screen Shot 2020-01-02 at 1.02.03 PM", local(2020, 1, 2, 13, 2, 3)},
        {"Screen Shot 2020-01-02 at 12.02.03 AM", local(2020, 1, 2, 0, 2, 3)},
        {"Screenshot 2023-01-02 at 1.02.03\u202fPM", local(2023, 1, 2, 13, 2, 3)},
        {"WhatsApp Image 2024-01-02 at 10.11.12", local(2024, 1, 2, 10, 11, 12)},
        {"WhatsApp Image 2024-01-02 at 10.11.12 (1)", local(2024, 1, 2, 10, 11, 12)},
        {"Screenshot from 2024-01-02 10-11-12", local(2024, 1, 2, 10, 11, 12)},
        {"屏幕截图 2024-01-02 101112", local(2024, 1, 2, 10, 11, 12)},
        {"screenshot_20250101-101010", local(2025, 1, 1, 10, 10, 10)},
        // Fields that make no real date or time, a date in the future or before digital
        // cameras, a day without a time of day, and numbers that merely look like a date.
        {"Screenshot_20250230-101010", none},
        {"IMG_20241301_030405", none},
        {"IMG_20240102_250405", none},
        {"IMG_20240102_036005", none},
        {"Screen Shot 2020-01-02 at 13.02.03 PM", none},
        {"IMG_20990102_030405", none},
        {"IMG_19800102_030405", none},
        {"IMG-20240102-WA0001", none},
        {"IMG_20240102_0304051", none},
        {"Screenshot 2024-02-03", none},
        {"IMG_0001", none},
        {"notes 2024-01-02 10.11.12", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseName);
        // Decoded as UTF-8 because some names hold Chinese text or the narrow no-break space,
        // which Latin-1 would garble.
        const QDateTime found = PhotoFileMetadata::dateFromName(QString::fromUtf8(c.baseName));
        EXPECT_EQ(found.isValid(), c.expected.isValid());
        // Instants are compared only for valid dates; for the rejected names the validity check
        // above is the whole test.
        if (c.expected.isValid()) {
            EXPECT_EQ(found.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch());
        }
    }

    // A file without a capture date in its metadata takes the name's; the metadata wins over it.
    ASSERT_TRUE(ImageTestFiles::markedImage(30, 70).save(path("Screenshot_20250101-101010.png")));
    const PhotoFileMetadata named = PhotoFileMetadata::read(path("Screenshot_20250101-101010.png"));
    EXPECT_EQ(named.creationDate, local(2025, 1, 1, 10, 10, 10));
    EXPECT_EQ(named.dateSource, PhotoDateSource::fileName);
    EXPECT_TRUE(named.isScreenshot);
    ASSERT_TRUE(writeJpeg(path("IMG_20240102_030405.jpg"), dated("2023:07:14 10:20:30")));
    // The EXIF date and the date in the name are months apart, so the result shows which of them
    // was used.
    const PhotoFileMetadata exif = PhotoFileMetadata::read(path("IMG_20240102_030405.jpg"));
    EXPECT_EQ(exif.creationDate, local(2023, 7, 14, 10, 20, 30));
    EXPECT_EQ(exif.dateSource, PhotoDateSource::metadata);
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("VID_20240102_030405.mp4"), VideoTestFiles::MovieOptions{}));
    // The movie is written with default options and so carries no date of its own, leaving the
    // name as the source, as for the PNG.
    const PhotoFileMetadata movie = PhotoFileMetadata::read(path("VID_20240102_030405.mp4"));
    EXPECT_EQ(movie.creationDate, local(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(movie.dateSource, PhotoDateSource::fileName);
}

TEST_F(PhotoFileMetadataTest, JpegFlagsAndIdentifiersFromExifAndName)
{
    const QByteArray note = iphoneMakerNote(kBurstId, kContentId);
    // QByteArray shares its data until written to, so the replace below changes this copy and
    // leaves `note` intact. It swaps two bytes for two, keeping the note's length and the position
    // of what follows.
    QByteArray brokenNote = note;
    brokenNote.replace(14, 2, QByteArray("\x7f\xff", 2)); // directory far larger than the note
    // An empty burstId or contentId means that none may be reported.
    struct Case {
        const char* name;
        ExifFields exif;
        bool selfie;
        bool screenshot;
        const char* burstId;
        const char* contentId;
    };
    // The comment has to say exactly "Screenshot": "Screenshots of a trip" must not match. A lens
    // counts as a selfie lens for "front", with or without "TrueDepth", and not for "back".
    const Case cases[] = {
        {"front.jpg", withLens("iPhone 12 front camera 2.87mm f/2.2"), true, false, "", ""},
        {"truedepth.jpg", withLens("iPhone XS front TrueDepth camera 2.87mm f/2.2"), true, false, "", ""},
        {"back.jpg", withLens("iPhone 12 back dual wide camera 4.2mm f/1.6"), false, false, "", ""},
        {"comment.jpg", withComment("charset=Ascii Screenshot"), false, true, "", ""},
        {"other-comment.jpg", withComment("charset=Ascii Screenshots of a trip"), false, false, "", ""},
        {"Screenshot 2024-02-03 at 10.00.00.jpg", {}, false, true, "", ""},
        {"屏幕截图 2024-02-03.jpg", {}, false, true, "", ""},
        {"Screen Recording 2024-02-03.jpg", {}, false, false, "", ""},
        {"live.jpg", withMakerNote(note), false, false, kBurstId, kContentId},
        // The maker note's burst wins over the name's; a broken note leaves the name's.
        {"IMG_0100_BURST20240101120000_COVER.jpg", withMakerNote(note), false, false, kBurstId, kContentId},
        {"IMG_0101_BURST20240101120000.jpg", withMakerNote(brokenNote), false, false, "20240101120000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeJpeg(path(QString::fromUtf8(c.name)), c.exif));
        const PhotoFileMetadata facts = PhotoFileMetadata::read(path(QString::fromUtf8(c.name)));
        EXPECT_EQ(facts.isSelfPortrait, c.selfie);
        EXPECT_EQ(facts.isScreenshot, c.screenshot);
        // Holds for the whole table, including the JPEG named "Screen Recording": a still picture
        // is not reported as a recording, whatever its name.
        EXPECT_FALSE(facts.isScreenRecording);
        EXPECT_EQ(facts.burstId, QString::fromLatin1(c.burstId));
        EXPECT_EQ(facts.contentIdentifier, QString::fromLatin1(c.contentId));
        EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), QSize(48, 32));
    }
}

TEST_F(PhotoFileMetadataTest, OtherImageFormatsGiveTheirStoredSizeAndFileTime)
{
    for (const char* format : {"png", "gif", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        // Which formats Qt can write depends on its version and the installed plugins, so a format
        // without a writer is passed over, not failed.
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue;
        const QString name = QStringLiteral("picture.") + QLatin1String(format);
        ASSERT_TRUE(ImageTestFiles::markedImage(30, 70).save(path(name), format));
        const PhotoFileMetadata facts = PhotoFileMetadata::read(path(name));
        // Width and height differ, so swapping them would be noticed.
        EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), QSize(30, 70));
        EXPECT_EQ(facts.creationDate.toMSecsSinceEpoch(), fileTimeMs(name));
        EXPECT_EQ(facts.dateSource, PhotoDateSource::fileTime);
        EXPECT_TRUE(facts.decodable);
        EXPECT_FALSE(facts.durationSeconds.has_value());
    }
}

TEST_F(PhotoFileMetadataTest, HeicSizeAndExifThroughLibheif)
{
    // Encoding HEVC depends on the plugins libheif finds at run time, so the test is skipped where
    // no file can be made.
    if (!ImageTestFiles::canEncodeHeic())
        GTEST_SKIP() << "no HEVC encoder for libheif here";
    ExifFields exif = dated("2022:12:24 18:00:00", nullptr, "+01:00");
    exif.lensModel = "iPhone 13 mini front camera 2.71mm f/2.2";
    // Only the content identifier is put in the note, so the burst must come back empty; IMG_0001
    // offers none either.
    exif.makerNote = iphoneMakerNote({}, kContentId);
    ASSERT_TRUE(writeHeicWithExif(path("IMG_0001.HEIC"), {64, 40}, exif));
    const PhotoFileMetadata facts = PhotoFileMetadata::read(path("IMG_0001.HEIC"));
    EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), QSize(64, 40));
    // 18:00 at +01:00 is 17:00 UTC, so a reader that ignores the offset fails wherever local time
    // is not an hour ahead of UTC.
    EXPECT_EQ(facts.creationDate.toMSecsSinceEpoch(),
              QDateTime({2022, 12, 24}, {18, 0}, QTimeZone(3600)).toMSecsSinceEpoch());
    EXPECT_TRUE(facts.isSelfPortrait);
    EXPECT_EQ(facts.contentIdentifier, QString::fromLatin1(kContentId));
    EXPECT_TRUE(facts.burstId.isEmpty());
}

TEST_F(PhotoFileMetadataTest, MoviesFromContainerMetadata)
{
    VideoTestFiles::MovieOptions live;
    live.container = "mov";
    // Two competing dates: the QuickTime one, 10:20:30+0200 or 08:20:30 UTC, must win over
    // creation_time at midnight UTC. Its offset has no colon, unlike those in the EXIF cases.
    live.metadata = {{"com.apple.quicktime.creationdate", "2023-07-14T10:20:30+0200"},
                     {"creation_time", "2023-07-14T00:00:00.000000Z"},
                     {"com.apple.quicktime.content.identifier", kContentId},
                     {"com.apple.quicktime.camera.lens_model", "iPhone 12 front camera 2.87mm f/2.2"}};
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("IMG_0001.MOV"), live));
    const PhotoFileMetadata movie = PhotoFileMetadata::read(path("IMG_0001.MOV"));
    EXPECT_EQ(movie.kind, PhotoMediaKind::video);
    EXPECT_EQ(QSize(movie.pixelWidth, movie.pixelHeight), QSize(160, 120));
    ASSERT_TRUE(movie.durationSeconds.has_value());
    // The tolerance leaves room for the container's rounding of frame times.
    EXPECT_NEAR(*movie.durationSeconds, 1.0, 0.1);
    EXPECT_EQ(movie.creationDate.toMSecsSinceEpoch(),
              QDateTime({2023, 7, 14}, {10, 20, 30}, QTimeZone(7200)).toMSecsSinceEpoch());
    EXPECT_EQ(movie.contentIdentifier, QString::fromLatin1(kContentId));
    EXPECT_EQ(movie.dateSource, PhotoDateSource::metadata);
    EXPECT_TRUE(movie.decodable);
    EXPECT_TRUE(movie.isSelfPortrait);
    EXPECT_FALSE(movie.isScreenRecording);

    // No lens model this time, so the camera identifier alone has to mark the selfie.
    VideoTestFiles::MovieOptions front;
    front.container = "mov";
    front.frames = 10;
    front.metadata = {{"com.apple.quicktime.camera.identifier", "Front"}};
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("front.mov"), front));
    EXPECT_TRUE(PhotoFileMetadata::read(path("front.mov")).isSelfPortrait);

    // Only creation_time is set, so it has to serve as the date. The name holds a day without a
    // time of day and could not supply one; it does supply the recording flag.
    VideoTestFiles::MovieOptions plain;
    plain.metadata = {{"creation_time", "2024-05-01T10:00:00.000000Z"}};
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("Screen Recording 2024-05-01.mp4"), plain));
    const PhotoFileMetadata recording = PhotoFileMetadata::read(path("Screen Recording 2024-05-01.mp4"));
    EXPECT_EQ(recording.creationDate.toMSecsSinceEpoch(),
              QDateTime({2024, 5, 1}, {10, 0}, QTimeZone::utc()).toMSecsSinceEpoch());
    EXPECT_TRUE(recording.isScreenRecording);
    EXPECT_FALSE(recording.isScreenshot);
    EXPECT_FALSE(recording.isSelfPortrait);
    EXPECT_TRUE(recording.contentIdentifier.isEmpty());

    // No date in the container: the file time.
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("录屏 1.m4v"), VideoTestFiles::MovieOptions{}));
    const PhotoFileMetadata undated = PhotoFileMetadata::read(path("录屏 1.m4v"));
    EXPECT_EQ(undated.creationDate.toMSecsSinceEpoch(), fileTimeMs("录屏 1.m4v"));
    EXPECT_EQ(undated.dateSource, PhotoDateSource::fileTime);
    EXPECT_TRUE(undated.decodable);
    EXPECT_TRUE(undated.isScreenRecording);
}

TEST_F(PhotoFileMetadataTest, TurnedMovieReadsAsShown)
{
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("landscape.mp4"), VideoTestFiles::MovieOptions{}));
    // Quarter turns swap 160x120 to 120x160 in either direction, while a half turn keeps it. The
    // 180 case catches a reader that swaps the sides for any rotation.
    for (const int degrees : {90, -90, 180}) {
        SCOPED_TRACE(degrees);
        const QString turned = path(QStringLiteral("turned%1.mov").arg(degrees));
        ASSERT_TRUE(writeTurnedCopy(path("landscape.mp4"), turned, degrees));
        const PhotoFileMetadata facts = PhotoFileMetadata::read(turned);
        EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), degrees == 180 ? QSize(160, 120) : QSize(120, 160));
    }
}

TEST_F(PhotoFileMetadataTest, CorruptFilesGiveNoSizeOrDateFromMetadata)
{
    // Intact files are written first and read back as bytes, so the damaged ones below are cut
    // from real data.
    ASSERT_TRUE(writeJpeg(path("good.jpg"), dated("2023:07:14 10:20:30")));
    const QByteArray jpeg = readBytes(path("good.jpg"));
    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.container = "mov";
    movieOptions.metadata = {{"com.apple.quicktime.creationdate", "2023-07-14T10:20:30+0200"}};
    ASSERT_TRUE(VideoTestFiles::writeVideo(path("good.mov"), movieOptions));
    const QByteArray mov = readBytes(path("good.mov"));

    // An EXIF block that lies: 65535 entries, and offsets far past its end.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    // Lengths are passed explicitly because the bytes contain zeros, at which a plain C string
    // would end. Just eight 12-byte entries follow the claimed 65535, so the block is 8 + 2 + 96 =
    // 106 bytes long.
    tiff += QByteArray("\xff\xff", 2);
    for (int i = 0; i < 8; ++i)
        tiff += QByteArray("\x90\x03\0\x02\x7f\xff\xff\xf0\xff\xff\xff\x00", 12);
    QByteArray app1 = "Exif" + QByteArray(2, '\0') + tiff;
    // The block goes in straight after the two-byte start marker. A JPEG segment length is
    // big-endian and counts its own two bytes but not the marker: app1 has 4 + 2 + 106 = 112
    // bytes, so 114 is written. The rest of the good picture follows unchanged, its valid EXIF
    // date included, yet the file time is expected: the later block must not be used.
    QByteArray hostile = jpeg.left(2) + "\xff\xe1";
    hostile += char((app1.size() + 2) >> 8);
    hostile += char((app1.size() + 2) & 0xff);
    hostile += app1 + jpeg.mid(2);

    struct Case {
        const char* name;
        QByteArray bytes;
        // For pictures this also decides whether the file must be decodable and whether it gets a
        // date. The movie loop does not look at it.
        bool sizeKnown;
    };
    // The HEIC case has a well-formed 24-byte file type box followed by filler, so recognising the
    // type is not enough to pass. Its literal is split because the "f" of "ftyp" would otherwise
    // be read as part of the hex escape before it.
    const Case cases[] = {
        {"truncated.jpg", jpeg.left(120), false},
        // The header reads, the picture data stops half-way: no photo.
        {"cut-short.jpg", jpeg.left(jpeg.size() / 2), false},
        {"text.jpg", "this is text, not a picture", false},
        {"garbage.heic",
         QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24)
             + QByteArray(500, '\x5a'),
         false},
        {"empty.png", QByteArray(), false},
        {"hostile-exif.jpg", hostile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeMetadataBytes(path(c.name), c.bytes));
        // Declared outside the macro so the checks below can use it. If the read did throw, the
        // test would go on with the default values.
        PhotoFileMetadata facts;
        EXPECT_NO_THROW(facts = PhotoFileMetadata::read(path(c.name)));
        EXPECT_EQ(facts.pixelWidth > 0 && facts.pixelHeight > 0, c.sizeKnown);
        EXPECT_EQ(facts.decodable, c.sizeKnown);
        // A picture that cannot be read gets no date; a readable one whose EXIF is useless, its file time.
        EXPECT_EQ(facts.creationDate.isValid() ? facts.creationDate.toMSecsSinceEpoch() : -1,
                  c.sizeKnown ? fileTimeMs(c.name) : -1);
        EXPECT_TRUE(facts.contentIdentifier.isEmpty());
    }

    // The cuts leave a third of the file, then 40 bytes, then no movie data at all. Unlike
    // unreadable pictures, these still get a date.
    const Case movies[] = {
        {"truncated.mov", mov.left(mov.size() / 3), false},
        {"header-only.mov", mov.left(40), false},
        {"text.mov", "no video here", false},
        {"empty.mp4", QByteArray(), false},
    };
    for (const Case& c : movies) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeMetadataBytes(path(c.name), c.bytes));
        PhotoFileMetadata facts;
        EXPECT_NO_THROW(facts = PhotoFileMetadata::read(path(c.name)));
        // An empty file has no content to judge by, so the kind has to come from the file name.
        EXPECT_EQ(facts.kind, PhotoMediaKind::video);
        // A size of zero is accepted, a wrong one is not.
        if (facts.pixelWidth > 0) { // the movie header may survive a cut; then it is read right
            EXPECT_EQ(QSize(facts.pixelWidth, facts.pixelHeight), QSize(160, 120));
        }
        // The file time, whatever the damaged header claims; none of them is a movie to show.
        EXPECT_EQ(facts.creationDate.toMSecsSinceEpoch(), fileTimeMs(c.name));
        EXPECT_FALSE(facts.decodable);
    }
}

} // namespace
