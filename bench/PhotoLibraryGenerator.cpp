/*
 * Builds a reproducible synthetic photo library on disk and can read its description back. From
 * the seed, plan draws a list of events, and jobsOf expands each into numbered files with paths,
 * capture times and picture settings. Both run on one thread before any file is written, so the
 * pool's workers in generate only read finished jobs and their scheduling cannot change what a
 * file shows. Each worker renders and encodes a photo, or has a movie written. The manifest
 * follows once every file has succeeded, and readManifest parses the same five columns.
 */
#include "PhotoLibraryGenerator.h"

#include "Support/VideoTestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTextStream>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <numeric>

namespace PhotoLibraryGenerator {
namespace {

constexpr int kDays = 730; // two years
// In UTC, so adding milliseconds never meets a daylight-saving jump and the dates do not depend on
// the machine's time zone.
const QDateTime kFirstDay(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc());

// SplitMix64: the same numbers on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's significand holds, so the result is at least 0
    // and strictly below 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double range(double low, double high) { return low + (high - low) * unit(); }
    // Gives 0 to count - 1. count must be positive, since a count of 0 would divide by zero.
    int below(int count) { return int(next() % quint64(count)); }
    bool chance(double probability) { return unit() < probability; }

private:
    quint64 m_state;
};

// Derives a new seed from two values. The odd multiplier spreads a small b, such as a shot index,
// over the high bits before the XOR, so neighbouring indices lead to unrelated streams.
quint64 mix(quint64 a, quint64 b)
{
    return Random(a ^ (b * 0xD1B54A32D192ED03ull)).next();
}

// What one picture shows. Every shot of a scene draws the same scene numbers in the same order,
// so near-duplicates differ only by their own small changes.
struct Picture {
    quint64 sceneSeed = 0;
    quint64 shotSeed = 0; // the shot's own changes and sensor noise
    QSize size;
    bool reframed = false; // a near-duplicate: shifted, turned and zoomed a little, one shape moved
    int burstStep = -1;    // a burst's subject moves across the frame; -1 outside bursts
    int blur = 0;          // downscale factor of the blur; 0 is sharp
    int exposure = 0;      // -1 very dark, +1 blown out
};

// Takes a hue in degrees from -720 upwards and wraps it, so callers can add offsets freely: -70
// becomes 650, then 290 after the modulo, or about 0.81 for Qt. Saturation, value and alpha are
// not wrapped and must already lie in 0 to 1.
QColor hsv(double hueDegrees, double saturation, double value, double alpha = 1.0)
{
    return QColor::fromHsvF(float(std::fmod(hueDegrees + 720.0, 360.0) / 360.0), float(saturation), float(value),
                            float(alpha));
}

// Adds one random offset per pixel, equal in all three channels, so the noise changes brightness
// rather than hue. The image must have 32-bit pixels because the lines are written as QRgb.
void addNoise(QImage& image, quint64 seed, int amplitude)
{
    if (amplitude <= 0)
        return;
    // Xorshift never leaves the state 0, so the lowest bit is forced on.
    quint64 state = seed | 1;
    const int span = 2 * amplitude + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        quint64 bits = 0;
        for (int x = 0; x < image.width(); ++x) {
            if ((x & 7) == 0) { // xorshift64: eight noise bytes per step
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                bits = state;
            }
            // Scales a byte to the range -amplitude to +amplitude without a division. With
            // amplitude 4 the span is 9: byte 0 gives -4, byte 128 gives 1152 >> 8 = 4 and so 0,
            // and byte 255 gives 2295 >> 8 = 8 and so +4.
            const int n = int(((bits & 0xff) * quint64(span)) >> 8) - amplitude;
            bits >>= 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
}

// Paints in layers from back to front, then applies blur, exposure and noise. Two streams are kept
// apart: scene decides what all shots of an event share, shot decides what is particular to one. A
// draw from scene that happens only for some shots of an event would shift all later numbers and
// turn near-duplicates into different pictures.
QImage render(const Picture& picture)
{
    QImage image(picture.size, QImage::Format_RGB32);
    Random scene(picture.sceneSeed);
    Random shot(picture.shotSeed);
    const double w = picture.size.width();
    const double h = picture.size.height();

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (picture.reframed) {
        // The painter applies these steps to a point in reverse: move the centre to the origin,
        // zoom, turn, then move back with an offset of up to 1% of the frame. Turn and zoom thus
        // act around the middle of the picture rather than its top left corner.
        painter.translate(w / 2 + shot.range(-0.01, 0.01) * w, h / 2 + shot.range(-0.01, 0.01) * h);
        painter.rotate(shot.range(-0.8, 0.8));
        const double zoom = shot.range(1.0, 1.03);
        painter.scale(zoom, zoom);
        painter.translate(-w / 2, -h / 2);
    }

    // Sky-like background, drawn beyond the frame so a reframed shot has no empty edge.
    const double angle = scene.range(0, 2 * std::numbers::pi);
    const QPointF centre(w / 2, h / 2);
    const QPointF reach(std::cos(angle) * w / 2, std::sin(angle) * h / 2);
    QLinearGradient background(centre - reach, centre + reach);
    const double hue = scene.range(0, 360);
    // At least two stops, so the division by stops - 1 below is never by zero.
    const int stops = 2 + scene.below(3);
    for (int i = 0; i < stops; ++i)
        background.setColorAt(double(i) / (stops - 1),
                              hsv(hue + scene.range(-70, 70), scene.range(0.15, 0.9), scene.range(0.3, 1.0)));
    // The margin is a tenth of the frame on each side, 160 by 120 pixels at 1600x1200. Reframing
    // needs far less: the shift is at most 16 pixels and a turn of 0.8 degrees moves a corner by
    // about 14.
    painter.fillRect(QRectF(-0.1 * w, -0.1 * h, 1.2 * w, 1.2 * h), background);
    if (scene.chance(0.4)) {
        QRadialGradient light(QPointF(scene.unit() * w, scene.unit() * h), scene.range(0.2, 0.7) * w);
        light.setColorAt(0, hsv(hue + 180, 0.2, 1.0, scene.range(0.3, 0.8)));
        light.setColorAt(1, Qt::transparent);
        painter.fillRect(QRectF(-0.1 * w, -0.1 * h, 1.2 * w, 1.2 * h), light);
    }

    // Objects of every size, most of them small.
    const int shapes = 6 + scene.below(28);
    // The index comes from shot, so each near-duplicate picks its own shape to move. -1 matches no
    // index and leaves all shapes in place.
    const int moved = picture.reframed ? shot.below(shapes) : -1;
    for (int i = 0; i < shapes; ++i) {
        const int type = scene.below(5);
        double x = scene.unit() * w;
        double y = scene.unit() * h;
        // Squaring the random number favours small shapes. Widths run from 3% to 40% of the frame,
        // but a middle draw of 0.5 gives 0.03 + 0.37 * 0.25 = 12.25%, or 196 pixels of 1600.
        const double rw = (0.03 + 0.37 * std::pow(scene.unit(), 2)) * w;
        const double rh = rw * scene.range(0.4, 1.6);
        const QColor colour =
            hsv(scene.range(0, 360), scene.range(0.1, 1.0), scene.range(0.1, 1.0), scene.range(0.5, 1));
        const double turn = scene.range(0, 180);
        const int corners = 3 + scene.below(4);
        QPolygonF polygon;
        // The corners are drawn for every type although only type 3 uses them. Skipping them for
        // the others would change every later number, and so the pictures a given seed produces.
        for (int c = 0; c < corners; ++c) {
            const double a = 2 * std::numbers::pi * (c + scene.range(-0.3, 0.3)) / corners;
            polygon << QPointF(std::cos(a) * rw / 2 * scene.range(0.6, 1.0),
                               std::sin(a) * rh / 2 * scene.range(0.6, 1.0));
        }
        // The scene position has already been drawn, and the offset comes from shot, so the shapes
        // after this one stay where they are in the other shots.
        if (i == moved) {
            x += shot.range(-0.05, 0.05) * w;
            y += shot.range(-0.05, 0.05) * h;
        }
        // Save and restore bring back the reframing transform after each shape. Without them the
        // moves and turns would add up from shape to shape.
        painter.save();
        painter.translate(x, y);
        painter.rotate(turn);
        // A line has no area to fill, so it needs a pen of at least 2 pixels; the filled shapes
        // get no outline.
        painter.setPen(type == 4 ? QPen(colour, std::max(2.0, rw * 0.04), Qt::SolidLine, Qt::RoundCap) : Qt::NoPen);
        painter.setBrush(colour);
        const QRectF box(-rw / 2, -rh / 2, rw, rh);
        switch (type) {
        case 0:
            painter.drawEllipse(box);
            break;
        case 1:
            painter.drawRect(box);
            break;
        case 2:
            painter.drawRoundedRect(box, rw * 0.15, rw * 0.15);
            break;
        case 3:
            painter.drawPolygon(polygon);
            break;
        default:
            painter.drawLine(QPointF(-rw / 2, 0), QPointF(rw / 2, 0));
            break;
        }
        painter.restore();
    }

    // Textured areas (foliage, gravel, crowds): structure at the scale of a small thumbnail's
    // pixels, which is what a sharp photo shows there.
    const int textures = 1 + scene.below(3);
    for (int t = 0; t < textures; ++t) {
        const QRectF area(scene.range(-0.1, 0.6) * w, scene.range(-0.1, 0.6) * h, scene.range(0.3, 0.7) * w,
                          scene.range(0.3, 0.7) * h);
        const double grain = scene.range(0.008, 0.04) * w;
        // The count follows from the area measured in grain squares. An area of 800x600 with a
        // grain of 32 pixels gives 468.75 * 0.6, so 281 blobs. The cap of 2500 bounds the painting
        // time when a large area meets a fine grain.
        const int blobs = int(std::min(2500.0, area.width() * area.height() / (grain * grain) * 0.6));
        const double textureHue = scene.range(0, 360);
        const double textureValue = scene.range(0.3, 0.8);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < blobs; ++i) {
            const QPointF at(area.left() + scene.unit() * area.width(), area.top() + scene.unit() * area.height());
            const double radius = grain * scene.range(0.4, 1.0);
            painter.setBrush(hsv(textureHue + scene.range(-25, 25), scene.range(0.2, 0.8),
                                 std::clamp(textureValue + scene.range(-0.35, 0.35), 0.0, 1.0)));
            painter.drawEllipse(at, radius, radius * scene.range(0.5, 1.0));
        }
    }

    // Fine detail (grass, foliage, text): what makes a photo sharp and its file large.
    const QRectF field(scene.unit() * w * 0.5, scene.unit() * h * 0.5, w * scene.range(0.3, 0.6),
                       h * scene.range(0.3, 0.6));
    const int strokes = 150 + scene.below(650);
    const double strokeHue = scene.range(0, 360);
    for (int i = 0; i < strokes; ++i) {
        const QPointF from(field.left() + scene.unit() * field.width(), field.top() + scene.unit() * field.height());
        const double a = scene.range(0, 2 * std::numbers::pi);
        const double length = scene.range(4, 30);
        painter.setPen(QPen(hsv(strokeHue + scene.range(-30, 30), scene.range(0.2, 0.9), scene.range(0.05, 1.0)),
                            scene.range(1, 3)));
        painter.drawLine(from, from + QPointF(std::cos(a) * length, std::sin(a) * length));
    }

    // A burst's subject crosses the frame.
    const QPointF subjectStart(scene.range(0.1, 0.4) * w, scene.range(0.3, 0.7) * h);
    const QColor subjectColour = hsv(hue + 150, 0.8, 0.9);
    if (picture.burstStep >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(subjectColour);
        // Each step is 1.5% of the width, 24 pixels at 1600. The longest burst that plan makes has
        // ten shots, so the subject travels at most 13.5% from a start no further right than 40%
        // and stays inside the frame.
        painter.drawEllipse(subjectStart + QPointF(picture.burstStep * 0.015 * w, 0), 0.06 * w, 0.06 * w);
    }

    // A near-duplicate's exposure differs a little.
    if (picture.reframed) {
        // The veil must cover exactly the frame, so it is filled in untransformed pixel
        // coordinates.
        painter.resetTransform();
        const double change = shot.range(-0.05, 0.05);
        painter.fillRect(image.rect(),
                         change < 0 ? QColor(0, 0, 0, int(-change * 255)) : QColor(255, 255, 255, int(change * 255)));
    }
    // The painter has to let go of the image before the blur replaces it and before a second
    // painter opens on it.
    painter.end();

    // Blurs by shrinking and enlarging again: a factor of 16 takes 1600x1200 down to 100x75, and
    // the lost detail does not come back. Smooth scaling may return another pixel format, hence
    // the conversion back to the one addNoise writes.
    if (picture.blur > 1) {
        const QSize small(std::max(1, picture.size.width() / picture.blur),
                          std::max(1, picture.size.height() / picture.blur));
        image = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(picture.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
    }
    // A nearly opaque black or white veil leaves 5 to 12% of the picture visible when dark and 7
    // to 15% when bright, so the content is faint but still there.
    if (picture.exposure != 0) {
        QPainter veil(&image);
        veil.fillRect(image.rect(), picture.exposure < 0 ? QColor(0, 0, 0, int(scene.range(0.88, 0.95) * 255))
                                                         : QColor(255, 255, 255, int(scene.range(0.85, 0.93) * 255)));
    }
    // Noise comes last so that neither blur nor veil smooths it away. XORing the seeds gives each
    // shot its own pattern, while the amplitude of 0 to 4 comes from scene and is common to the
    // event. Dark pictures get 3 more.
    addNoise(image, picture.sceneSeed ^ picture.shotSeed, scene.below(5) + (picture.exposure < 0 ? 3 : 0));
    return image;
}

QString exifDate(const QDateTime& utc)
{
    // EXIF separates the parts of the date with colons too, and the text carries no time zone, so
    // the UTC time is written as it stands.
    return utc.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

// JPEG bytes with the capture date in EXIF, written by exiv2 in memory so each file is written once.
QByteArray encode(const QImage& image, const QDateTime& taken, QString* error)
{
    QByteArray jpeg;
    {
        // The inner scope ends the writer and the buffer before the finished bytes are handed to
        // exiv2.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        if (!writer.write(image)) {
            *error = writer.errorString();
            return {};
        }
    }
    // exiv2 reports failures by throwing. They are turned into an error text and an empty result
    // here, the same signal as a failed image write, so the caller checks only for empty bytes.
    try {
        auto file =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = std::string("PhotoBench");
        exif["Exif.Image.Model"] = std::string("Synthetic 1600");
        exif["Exif.Photo.DateTimeOriginal"] = exifDate(taken).toStdString();
        // The digits are a decimal fraction of a second, so the zeros in front matter: 7 ms must
        // be written as 007, because a bare 7 would read as 0.7 s.
        exif["Exif.Photo.SubSecTimeOriginal"] =
            QString::number(taken.time().msec()).rightJustified(3, u'0').toStdString();
        exif["Exif.Photo.PixelXDimension"] = uint32_t(image.width());
        exif["Exif.Photo.PixelYDimension"] = uint32_t(image.height());
        file->setExifData(exif);
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        if (io.open() != 0) {
            *error = QStringLiteral("exiv2 could not reopen the JPEG in memory");
            return {};
        }
        const Exiv2::DataBuf bytes = io.read(long(io.size()));
        io.close();
        // Makes a deep copy, since the buffer read from exiv2 is released when this block ends.
        return QByteArray(reinterpret_cast<const char*>(bytes.pData_), bytes.size_);
    } catch (const std::exception& e) {
        *error = QStringLiteral("exiv2: ") + QString::fromLocal8Bit(e.what());
        return {};
    }
}

// One planned capture: a single photo, a set of near-duplicates, a burst or a movie.
struct Event {
    ShotKind kind = ShotKind::single;
    int size = 1;
    quint64 sceneSeed = 0;
    qint64 startMs = 0; // since kFirstDay
    bool imported = false;
    bool portrait = false;
    int blur = 0;
    int exposure = 0;
};

struct Job {
    Shot shot;
    Picture picture; // unused for movies
};

// Draws all events from one stream, so the order of the calls is part of the result: one more draw
// anywhere changes everything planned after it. The photos add up to exactly photoCount; movies
// come on top. For 5000 photos that means 2 bursts, sets until they hold at least 500 photos,
// singles for the rest, and 5 movies.
QList<Event> plan(const Options& options)
{
    Random random(options.seed);
    QList<Event> events;
    int photos = options.photoCount;
    const auto take = [&](ShotKind kind, int size) {
        Event event;
        event.kind = kind;
        event.size = size;
        event.sceneSeed = random.next();
        // A random day, and a time between 7:00 and 22:00 on it. The day is widened to 64 bits
        // before multiplying because 25 days in milliseconds already exceed a 32-bit int.
        event.startMs = qint64(random.below(kDays)) * 86400000 + qint64(random.range(7 * 3600, 22 * 3600) * 1000);
        event.imported = kind != ShotKind::burst && kind != ShotKind::movie && random.chance(0.2);
        event.portrait = kind != ShotKind::movie && random.chance(0.15);
        events.append(event);
        if (kind != ShotKind::movie)
            photos -= size;
    };
    // A few bursts, then near-duplicate sets up to a tenth of the photos, then single shots.
    const int bursts = options.photoCount >= 60 ? std::max(1, options.photoCount / 2000) : 0;
    for (int i = 0; i < bursts; ++i)
        take(ShotKind::burst, 6 + random.below(5));
    int setPhotos = 0;
    // A set has 2 to 4 photos, so requiring 4 left keeps the remaining count from going negative.
    // The last set may take the total up to 3 photos past the tenth.
    while (setPhotos < options.photoCount / 10 && photos >= 4) {
        const int size = 2 + random.below(3);
        take(ShotKind::nearDuplicate, size);
        setPhotos += size;
    }
    while (photos > 0)
        take(ShotKind::single, 1);
    for (int i = 0; i < std::max(2, options.photoCount / 1000); ++i)
        take(ShotKind::movie, 1);
    // Poor photos among the singles: blurred (moderately or badly), very dark, blown out.
    for (Event& event : events) {
        if (event.kind != ShotKind::single)
            continue;
        // One roll decides among exclusive ranges of 4% each, so a photo is never both blurred and
        // wrongly exposed, and about 84% of the singles stay good.
        const double roll = random.unit();
        if (roll < 0.04)
            event.blur = 8 + random.below(9);
        else if (roll < 0.08)
            event.blur = 24 + random.below(25);
        else if (roll < 0.12)
            event.exposure = -1;
        else if (roll < 0.16)
            event.exposure = 1;
    }
    // File numbers are given out in this order, so they follow the events' start times. The stable
    // sort keeps events with equal times in the order they were planned, which makes the result
    // repeatable.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.startMs < b.startMs; });
    return events;
}

// Expands events into one job per file. The folder, the burst tag and the set name are fixed from
// the event's start, so all its shots share them, while the capture time advances from shot to
// shot.
QList<Job> jobsOf(const QList<Event>& events, quint64 seed)
{
    QList<Job> jobs;
    // A separate stream for the gaps between shots, so they do not repeat the numbers that plan
    // drew from the same seed.
    Random random(mix(seed, 0x5EED));
    int number = 1;
    for (const Event& event : events) {
        qint64 ms = event.startMs;
        const QDateTime start = kFirstDay.addMSecs(ms);
        const QString folder =
            event.imported ? QStringLiteral("Imports/%1/%2").arg(start.toString(u"yyyy"), start.toString(u"yyyy-MM-dd"))
                           : QStringLiteral("DCIM/%1/%2").arg(start.toString(u"yyyy"), start.toString(u"MM"));
        const QString burstTag = start.toString(u"yyyyMMddHHmmss");
        const QString setName = QStringLiteral("set-%1").arg(number); // named after its first shot
        for (int i = 0; i < event.size; ++i) {
            Job job;
            Shot& shot = job.shot;
            shot.kind = event.kind;
            shot.taken = kFirstDay.addMSecs(ms);
            QString name;
            switch (event.kind) {
            case ShotKind::single:
                name = event.imported ? QStringLiteral("DSC%1.jpg") : QStringLiteral("IMG_%1.JPG");
                break;
            case ShotKind::nearDuplicate:
                name = event.imported ? QStringLiteral("DSC%1.jpg") : QStringLiteral("IMG_%1.JPG");
                shot.group = setName;
                break;
            case ShotKind::burst:
                // The tag is joined on before the number replaces %1, giving names such as
                // IMG_00042_BURST20230514101500.JPG. The middle shot is the cover: index 3 in a
                // burst of 6.
                name = QStringLiteral("IMG_%1_BURST") + burstTag
                       + (i == event.size / 2 ? QStringLiteral("_COVER.JPG") : QStringLiteral(".JPG"));
                shot.group = QStringLiteral("burst-") + burstTag;
                break;
            case ShotKind::movie:
                name = QStringLiteral("VID_%1.MP4");
                break;
            }
            // One counter runs through all events, movies included, and goes up once per file, so
            // no two files share a number. It is padded to five digits and simply grows longer
            // beyond 99999.
            shot.relativePath = folder + u'/' + name.arg(number++, 5, 10, QChar(u'0'));

            Picture& picture = job.picture;
            picture.sceneSeed = event.sceneSeed;
            // The index is raised by one because mixing in 0 would leave the scene seed unchanged,
            // and the first shot's seed would equal the first number of the scene stream.
            picture.shotSeed = mix(event.sceneSeed, quint64(i) + 1);
            picture.size = event.portrait ? QSize(1200, 1600) : QSize(1600, 1200);
            // The first shot of a set stays as the scene defines it; the later ones are variations
            // of it.
            picture.reframed = event.kind == ShotKind::nearDuplicate && i > 0;
            picture.burstStep = event.kind == ShotKind::burst ? i : -1;
            picture.blur = event.blur;
            picture.exposure = event.exposure;
            if (event.blur > 0)
                shot.note = QStringLiteral("blur=%1").arg(event.blur);
            else if (event.exposure != 0)
                shot.note = event.exposure < 0 ? QStringLiteral("dark") : QStringLiteral("bright");
            jobs.append(job);

            // Near-duplicates follow each other by 2 to 20 seconds, burst shots by a third of one.
            ms += event.kind == ShotKind::burst ? qint64(random.range(250, 400)) : qint64(random.range(2000, 20000));
        }
    }
    return jobs;
}

// Writes one file; returns its size, or -1 with the reason.
qint64 write(const QString& root, const Job& job, QString* error)
{
    const QString path = root + u'/' + job.shot.relativePath;
    if (job.shot.kind == ShotKind::movie) {
        VideoTestFiles::MovieOptions movieOptions;
        movieOptions.width = 320;
        movieOptions.height = 240;
        movieOptions.frames = 75;
        movieOptions.metadata = {
            {"creation_time", job.shot.taken.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'").toUtf8()}};
        if (!VideoTestFiles::writeVideo(path, movieOptions)) {
            *error = QStringLiteral("FFmpeg could not write ") + path;
            return -1;
        }
        return QFileInfo(path).size();
    }
    const QByteArray bytes = encode(render(job.picture), job.shot.taken, error);
    if (bytes.isEmpty())
        return -1;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // half-written photo under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return -1;
    }
    return bytes.size();
}

bool writeManifest(const QString& folder, const QList<Shot>& shots, QString* error)
{
    QSaveFile file(manifestPath(folder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out << "# path\tkind\tgroup\ttaken\tnote\n";
    // Each line has exactly five tab-separated fields. Empty groups and notes are written as "-",
    // which readManifest turns back into empty strings.
    for (const Shot& shot : shots)
        out << shot.relativePath << '\t' << kindName(shot.kind) << '\t'
            << (shot.group.isEmpty() ? QStringLiteral("-") : shot.group) << '\t'
            << shot.taken.toString(Qt::ISODateWithMs) << '\t' << (shot.note.isEmpty() ? QStringLiteral("-") : shot.note)
            << '\n';
    // The stream holds text in its own buffer, which must reach the file before commit or the end
    // of the manifest would be missing.
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// These words are the manifest's file format as well: readManifest compares against them, so
// changing one makes existing manifests unreadable.
QString kindName(ShotKind kind)
{
    switch (kind) {
    case ShotKind::single:
        return QStringLiteral("photo");
    case ShotKind::nearDuplicate:
        return QStringLiteral("set");
    case ShotKind::burst:
        return QStringLiteral("burst");
    case ShotKind::movie:
        return QStringLiteral("movie");
    }
    return {};
}

QString manifestPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".photobench-manifest.tsv"));
}

// All or nothing: a file that cannot be opened, a line without five fields or an unknown kind
// gives nullopt rather than a partial list. Blank lines and lines starting with # are skipped, so
// a manifest with only its header gives an empty list.
std::optional<QList<Shot>> readManifest(const QString& folder)
{
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QList<Shot> shots;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5)
            return std::nullopt;
        Shot shot;
        shot.relativePath = fields[0];
        const QString kind = fields[1];
        if (kind == kindName(ShotKind::single))
            shot.kind = ShotKind::single;
        else if (kind == kindName(ShotKind::nearDuplicate))
            shot.kind = ShotKind::nearDuplicate;
        else if (kind == kindName(ShotKind::burst))
            shot.kind = ShotKind::burst;
        else if (kind == kindName(ShotKind::movie))
            shot.kind = ShotKind::movie;
        else
            return std::nullopt;
        shot.group = fields[2] == u"-" ? QString() : fields[2];
        shot.taken = QDateTime::fromString(fields[3], Qt::ISODateWithMs);
        shot.note = fields[4] == u"-" ? QString() : fields[4];
        shots.append(shot);
    }
    return shots;
}

// Returns early with an error text on any failure and sets ok only at the very end. Files written
// before a failure stay in the folder, so another run needs an empty one.
Result generate(const Options& options)
{
    Result result;
    QElapsedTimer timer;
    timer.start();
    const QDir root(options.folder);
    if (options.photoCount <= 0) {
        result.error = QStringLiteral("the photo count must be positive");
        return result;
    }
    if (!QDir().mkpath(options.folder)) {
        result.error = QStringLiteral("cannot create ") + options.folder;
        return result;
    }
    // Hidden entries count too, so a folder that holds nothing but an earlier manifest, whose name
    // starts with a dot, is refused.
    if (!root.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        result.error = options.folder + QStringLiteral(" is not empty; the library is written into a new folder");
        return result;
    }

    const QList<Job> jobs = jobsOf(plan(options), options.seed);
    // All folders are made before the workers start, since QSaveFile does not create missing ones.
    for (const Job& job : jobs) {
        if (!root.mkpath(QFileInfo(job.shot.relativePath).path())) {
            result.error = QStringLiteral("cannot create the folder of ") + job.shot.relativePath;
            return result;
        }
    }

    Exiv2::XmpParser::initialize(); // not thread-safe on first use
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, options.threads));
    std::atomic<qint64> bytes{0};
    std::atomic<int> done{0};
    std::mutex errorMutex;
    QString firstError;
    // The map hands each worker one element to work on, so it runs over indices into the job list,
    // which all threads share and only read.
    QList<int> indices(jobs.size());
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(&pool, indices, [&](int& i) {
        QString error;
        const qint64 size = write(options.folder, jobs[i], &error);
        if (size < 0) {
            // Keeps the first error to arrive, which need not belong to the earliest job. The
            // remaining jobs still run.
            std::lock_guard lock(errorMutex);
            if (firstError.isEmpty())
                firstError = error;
            return;
        }
        bytes += size;
        // The increment gives each worker a different count, so every full thousand is reported
        // exactly once.
        const int made = ++done;
        if (options.progress && made % 1000 == 0)
            std::fprintf(stderr, "  %d of %lld files written (%.0f s)\n", made, qlonglong(jobs.size()),
                         timer.elapsed() / 1000.0);
    });
    // blockingMap has returned, so no worker is left and the error can be read without the lock.
    if (!firstError.isEmpty()) {
        result.error = firstError;
        return result;
    }
    // Copied in job order, so the manifest does not depend on which file was finished first.
    for (const Job& job : jobs)
        result.shots.append(job.shot);
    if (!writeManifest(options.folder, result.shots, &result.error))
        return result;
    result.bytes = bytes.load();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.ok = true;
    return result;
}

} // namespace PhotoLibraryGenerator
