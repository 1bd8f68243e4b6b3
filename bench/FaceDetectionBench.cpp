// Precision and recall of the photo face detector on labelled real photographs, as the quality
// analysis sees them: each photo's 96-pixel aspect-fill thumbnail, made by the library's own
// renderer. Compares the detector as it is with its earlier form (face boxes taken without
// confirmation) and with each of its two checks alone. "TP" counts photos with a face in which
// a face was found, "FP" photos without one in which a face was found.
//
//   tolvane_face_detection_bench [--labels=FILE] [--root=DIR] [--list]
//     FILE: lines "package<TAB>path<TAB>yes|no" (a face or none; '#' starts a comment;
//     default: bench/face-photos.tsv of the source tree, whose photos come from packages that
//     scripts/install-deps.sh installs); DIR is put before every path (default: none, the
//     installed files); --list names the photos each detector got wrong.
//     bench/face-detection-vs-labels.sh checks the packages are installed and runs this.
#include "BenchScratch.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/PhotoFaceDetector.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kThumbnailSide = 96; // the quality analysis's thumbnails

struct Photo {
    QString package;
    QString path;
    bool face = false;
    QImage thumbnail;
};

struct Variant {
    const char* name;
    OpenCvPhotoFaceDetector::Options options;
};

std::optional<std::vector<Photo>> readLabels(const QString& file, const QString& root)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return std::nullopt;
    }
    std::vector<Photo> photos;
    QTextStream text(&in);
    int lineNumber = 0;
    while (!text.atEnd()) {
        const QString line = text.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 3 || (fields[2] != u"yes" && fields[2] != u"no")) {
            std::fprintf(stderr, "%s:%d: expected package, path and yes or no\n", qPrintable(file), lineNumber);
            return std::nullopt;
        }
        photos.push_back({fields[0], root + fields[1], fields[2] == u"yes", {}});
    }
    return photos;
}

void evaluate(const Variant& variant, const std::vector<Photo>& photos, bool listMistakes)
{
    const OpenCvPhotoFaceDetector detector(variant.options);
    int truePositives = 0, falsePositives = 0, falseNegatives = 0, trueNegatives = 0;
    QStringList mistakes;
    QElapsedTimer timer;
    timer.start();
    for (const Photo& photo : photos) {
        const bool found = detector.largestFaceArea(photo.thumbnail).has_value();
        if (found && photo.face)
            ++truePositives;
        else if (found)
            ++falsePositives, mistakes.append(QStringLiteral("false face: ") + photo.path);
        else if (photo.face)
            ++falseNegatives, mistakes.append(QStringLiteral("missed face: ") + photo.path);
        else
            ++trueNegatives;
    }
    const double ms = timer.nsecsElapsed() / 1e6 / double(photos.size());
    const double precision =
        truePositives + falsePositives ? double(truePositives) / (truePositives + falsePositives) : 0;
    const double recall = truePositives + falseNegatives ? double(truePositives) / (truePositives + falseNegatives) : 0;
    std::printf("| %-44s | %3d | %3d | %3d | %3d | %5.2f | %5.2f | %6.2f |\n", variant.name, truePositives,
                falsePositives, falseNegatives, trueNegatives, precision, recall, ms);
    if (listMistakes) {
        for (const QString& mistake : std::as_const(mistakes))
            std::printf("    %s\n", qPrintable(mistake));
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QString labels;
    QString root;
    bool listMistakes = false;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(u"--labels="))
            labels = argument.mid(9);
        else if (argument.startsWith(u"--root="))
            root = argument.mid(7);
        else if (argument == u"--list")
            listMistakes = true;
        else {
            std::fprintf(stderr, "usage: %s [--labels=FILE] [--root=DIR] [--list]\n", argv[0]);
            return 2;
        }
    }
    if (labels.isEmpty())
        labels = QStringLiteral(TOLVANE_SOURCE_DIR "/bench/face-photos.tsv");
    std::optional<std::vector<Photo>> photos = readLabels(labels, root);
    if (!photos)
        return 1;
    int faces = 0;
    for (Photo& photo : *photos) {
        const std::optional<QImage> thumbnail = PhotoThumbnailRenderer::render(
            photo.path, false, QSize(kThumbnailSide, kThumbnailSide), PhotoImageContentMode::aspectFill);
        if (!thumbnail) {
            std::fprintf(stderr, "cannot read %s (package %s)\n", qPrintable(photo.path), qPrintable(photo.package));
            return 1;
        }
        photo.thumbnail = *thumbnail;
        faces += photo.face;
    }
    std::printf("%zu photographs, %d with a face, %zu without; %d-pixel thumbnails\n\n", photos->size(), faces,
                photos->size() - faces, kThumbnailSide);

    // The earlier form: 5 neighbours, no eye check. Then each check alone, then both.
    OpenCvPhotoFaceDetector::Options earlier;
    earlier.minimumNeighbours = 5;
    earlier.eyeCascadePath.clear();
    OpenCvPhotoFaceDetector::Options neighboursOnly;
    neighboursOnly.eyeCascadePath.clear();
    OpenCvPhotoFaceDetector::Options eyesOnly;
    eyesOnly.minimumNeighbours = 5;
    const std::vector<Variant> variants = {
        {"5 neighbours, unconfirmed (earlier form)", earlier},
        {"8 neighbours alone", neighboursOnly},
        {"5 neighbours and an eye", eyesOnly},
        {"8 neighbours and an eye (this build)", OpenCvPhotoFaceDetector::Options{}},
    };

    std::printf("| %-44s | %3s | %3s | %3s | %3s | %5s | %5s | %6s |\n", "detector", "TP", "FP", "FN", "TN", "prec.",
                "recall", "ms/ph.");
    std::printf("|%s|-----|-----|-----|-----|-------|-------|--------|\n", std::string(46, '-').c_str());
    for (const Variant& variant : variants)
        evaluate(variant, *photos, listMistakes);
    return 0;
}
