#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QImage>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

// Answers every image with one fixed face area and remembers what it was shown.
class FixedFaceDetector : public PhotoFaceDetector {
public:
    // Without an argument the detector reports no face at all, which the thresholds treat
    // differently from a very small face area.
    explicit FixedFaceDetector(std::optional<double> area = std::nullopt) : m_area(area) {}

    // The interface method is const and may run on a worker thread while the test thread reads the
    // records, so the records are mutable and both sides take the mutex.
    std::optional<double> largestFaceArea(const QImage& image) const override
    {
        std::lock_guard lock(m_mutex);
        m_sizes.append(image.size());
        m_threads.insert(QThread::currentThread());
        return m_area;
    }

    // Returns a copy made under the lock, so the caller can inspect it while scoring goes on.
    QList<QSize> sizes() const
    {
        std::lock_guard lock(m_mutex);
        return m_sizes;
    }
    QSet<QThread*> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::optional<double> m_area;
    // Guards m_sizes and m_threads; m_area needs no lock because it is not changed after
    // construction.
    mutable std::mutex m_mutex;
    mutable QList<QSize> m_sizes;
    mutable QSet<QThread*> m_threads;
};

QImage flat(int level, int width = 96, int height = 96)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

// Blocks of 8 pixels in mid tones with crisp edges: sharp in every direction, nothing clipped.
QImage blocks(int side = 256)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The index runs from 0 to 4, giving levels 60 to 180, well inside the clipping
            // limits. One block to the right adds 7, which is 2 modulo 5, and one block down adds
            // 13, which is 3, so touching blocks differ by 60 or 90 levels and no edge disappears.
            const int level = 60 + ((x / 8) * 7 + (y / 8) * 13) % 5 * 30;
            image.setPixel(x, y, qRgb(level, level, level));
        }
    return image;
}

// The pixels are one byte each, so callers must pass width times height bytes, as 10 x 10 does
// with 100.
PhotoGrayRaster raster(int width, int height, const QByteArray& pixels)
{
    return {pixels, width, height};
}

// The default pixel size has a resolution factor of 1, so a test that leaves it out sees the
// thumbnail's sharpness unscaled.
PhotoQualityInput input(const QString& id, const QImage& thumbnail, QSizeF pixelSize = {1024, 768})
{
    PhotoQualityInput in;
    in.assetID = id;
    in.thumbnail = thumbnail;
    in.pixelSize = pixelSize;
    return in;
}

// Builds a stored result directly, with no date and 0 bytes, for tests that need exact scores
// rather than measured ones.
PhotoQualityCandidate candidate(const QString& id, double sharpness, double exposure,
                                std::optional<double> face = std::nullopt)
{
    return {id, {sharpness, exposure, face}, std::nullopt, 0};
}

QStringList ids(const QList<PhotoQualityCandidate>& candidates)
{
    QStringList list;
    for (const PhotoQualityCandidate& c : candidates)
        list.append(c.assetID);
    return list;
}

// GoogleTest builds a new fixture for each test, so the detector's records start empty. m_detector
// must stay declared before m_service, because members are initialised in declaration order and
// the service is built from it.
class PhotoQualityAnalysisServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<FixedFaceDetector> m_detector = std::make_shared<FixedFaceDetector>();
    PhotoQualityAnalysisService m_service{m_detector};
};

// Must stay above kSharpness: namespace-level objects in one source file are initialised from top
// to bottom, and the measurement needs the finished picture.
const QImage kSharp = blocks();
const double kSharpness = PhotoSharpness::measure(kSharp).value;

TEST_F(PhotoQualityAnalysisServiceTest, GrayRasterIsTheWholeThumbnailAtSixtyFourSquare)
{
    const PhotoGrayRaster gray = PhotoQualityAnalysisService::grayscalePixels(flat(77, 300, 40));
    EXPECT_EQ(gray.width, 64);
    EXPECT_EQ(gray.height, 64);
    // 64 x 64 is 4096 bytes. The 300 x 40 source is squeezed to a square without padding or
    // cropping, since either bars or a changed level would break the equality.
    EXPECT_EQ(gray.pixels, QByteArray(4096, char(77)));
    EXPECT_THROW(PhotoQualityAnalysisService::grayscalePixels(QImage()), PhotoQualityAnalysisError);
    EXPECT_THROW(PhotoQualityAnalysisService::sharpness(QImage()), PhotoQualityAnalysisError);
    EXPECT_THROW(PhotoQualityAnalysisService::clippedExposure(QImage()), PhotoQualityAnalysisError);
}

TEST_F(PhotoQualityAnalysisServiceTest, SharpnessIsMeasuredOnTheWholePicture)
{
    // Guards the other tests' assumption that kSharp lies above the 0.38 review threshold; the
    // ranking and suggestion tests would lose their meaning with a softer picture.
    EXPECT_GT(kSharpness, 0.4);
    EXPECT_EQ(PhotoQualityAnalysisService::sharpness(kSharp), PhotoSharpness::measure(kSharp));
    EXPECT_EQ(PhotoQualityAnalysisService::sharpness(flat(90, 500, 120)), PhotoSharpness{});
}

TEST_F(PhotoQualityAnalysisServiceTest, ExposureCountsClippedPixelsUnlessTheWholeImageIsLost)
{
    // Drawn at 64 x 64, the raster's own size, so that scaling does not blend black with gray. The
    // 410 black pixels fill six rows of 64 and 26 pixels of the seventh; the mean stays near 126,
    // so the pixels are counted instead of the image being declared lost.
    QImage tenthBlack = flat(140, 64, 64);
    for (int i = 0; i < 410; ++i)
        tenthBlack.setPixel(i % 64, i / 64, qRgb(0, 0, 0));
    const struct {
        const char* name;
        QImage image;
        double exposure;
    } images[] = {
        {"flat gray", flat(128), 0},       {"all black", flat(0), 1},
        {"all white", flat(255), 1},       {"mean 8 is lost", flat(8), 1},
        {"mean 9 is not", flat(9), 0},     {"mean 248 is lost", flat(248), 1},
        {"mean 247 is not", flat(247), 0}, {"410 black pixels on 140", tenthBlack, 410.0 / 4096.0},
    };
    for (const auto& c : images)
        EXPECT_DOUBLE_EQ(PhotoQualityAnalysisService::clippedExposure(c.image), c.exposure) << c.name;

    // The mean is 127.5, so the expected 1 can only come from counting all 100 pixels as clipped,
    // not from the rule for lost images.
    QByteArray halves = QByteArray(50, char(5)) + QByteArray(50, char(250));
    const struct {
        const char* name;
        PhotoGrayRaster raster;
        double exposure;
    } rasters[] = {
        {"a tenth zeros, the rest 140 (mean 126)", raster(10, 10, QByteArray(10, char(0)) + QByteArray(90, char(140))),
         0.1},
        {"5 and 250 are clipped", raster(10, 10, halves), 1},
        {"6 and 249 are not", raster(10, 10, QByteArray(50, char(6)) + QByteArray(50, char(249))), 0},
        {"empty", raster(0, 0, {}), 0},
    };
    for (const auto& c : rasters)
        EXPECT_DOUBLE_EQ(PhotoQualityAnalysisService::clippedExposure(c.raster), c.exposure) << c.name;
}

TEST_F(PhotoQualityAnalysisServiceTest, ResolutionFactorGrowsWithTheSquareRootOfTheArea)
{
    // The factor is the square root of the area over 512 x 512, capped at 1: 128 x 512 is a
    // quarter of that area and gives 0.5. Zero, negative and NaN sides give 0, while an area that
    // overflows to infinity still ends at the cap.
    const struct {
        QSizeF size;
        double factor;
    } cases[] = {
        {{1024, 768}, 1}, {{512, 512}, 1}, {{256, 256}, 0.5},        {{128, 512}, 0.5},
        {{0, 0}, 0},      {{-5, 10}, 0},   {{std::nan(""), 100}, 0}, {{1e300, 1e300}, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PhotoQualityAnalysisService::resolutionFactor(c.size), c.factor)
            << c.size.width() << " x " << c.size.height();
}

TEST_F(PhotoQualityAnalysisServiceTest, ScoreWeighsSharpnessAndCopiesTheInput)
{
    auto detector = std::make_shared<FixedFaceDetector>(0.25);
    // 256 x 256 pixels give a resolution factor of 0.5, which is why the expected sharpness below
    // is half of the measured one.
    PhotoQualityInput in = input(QStringLiteral("A/1"), kSharp, {256, 256});
    in.creationDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    in.byteCount = 4321;
    in.burstIdentifier = QStringLiteral("B");
    const PhotoQualityCandidate scored = PhotoQualityAnalysisService(detector).score(in);
    EXPECT_EQ(scored,
              (PhotoQualityCandidate{QStringLiteral("A/1"), {kSharpness * 0.5, 0, 0.25}, in.creationDate, 4321}));
    // Faces are looked for on the thumbnail itself, not on the small raster.
    EXPECT_EQ(detector->sizes(), QList{QSize(256, 256)});
    PhotoQualityAnalysisService(detector).score(input(QStringLiteral("x"), flat(128, 300, 200)));
    EXPECT_EQ(detector->sizes().last(), QSize(300, 200));
    // A reading taken by the loader on the larger rendering wins over the thumbnail's; one too
    // flat to judge scores 0 and says so.
    in.sharpness = PhotoSharpness{0.5, true};
    // 0.5 from the loader times the resolution factor 0.5 gives 0.25; the sharp thumbnail's own
    // measurement plays no part.
    EXPECT_DOUBLE_EQ(PhotoQualityAnalysisService(detector).score(in).score.sharpness, 0.25);
    in.sharpness = PhotoSharpness{};
    const PhotoQualityScore unjudged = PhotoQualityAnalysisService(detector).score(in).score;
    EXPECT_FALSE(unjudged.judged);
    EXPECT_EQ(unjudged.sharpness, 0);
}

TEST_F(PhotoQualityAnalysisServiceTest, ReviewThresholdsAtTheirEdges)
{
    // The limit depends on the face area first, then on exposure. From 0.01 upwards a face lowers
    // it to 0.22, or 0.26 once exposure reaches 0.45. A smaller face gives 0.38 at any exposure,
    // and no face gives 0.335, or 0.38 from exposure 0.35.
    const struct {
        std::optional<double> face;
        double exposure;
        double threshold;
    } cases[] = {
        {std::nullopt, 0.35, 0.38},
        {std::nullopt, 0.3499, 0.335},
        {std::nullopt, 1.0, 0.38},
        {std::nullopt, 0, 0.335},
        {0.005, 0, 0.38},
        {0.005, 0.9, 0.38},
        {0.0099, 0.2, 0.38},
        {0.01, 0.45, 0.26},
        {0.01, 0.4499, 0.22},
        {0.5, 1.0, 0.26},
        {0.5, 0, 0.22},
    };
    for (const auto& c : cases) {
        const std::string name = "face " + (c.face ? std::to_string(*c.face) : std::string("absent")) + ", exposure "
                                 + std::to_string(c.exposure);
        const PhotoQualityScore score{0, c.exposure, c.face};
        EXPECT_DOUBLE_EQ(PhotoQualityAnalysisService::reviewThreshold(score), c.threshold) << name;
        // Just below the threshold passes; exactly at it does not.
        const QList<PhotoQualityCandidate> around{
            candidate(QStringLiteral("below"), c.threshold - 1e-9, c.exposure, c.face),
            candidate(QStringLiteral("at"), c.threshold, c.exposure, c.face)};
        EXPECT_EQ(ids(PhotoQualityAnalysisService::reviewCandidates(around)), QStringList{QStringLiteral("below")})
            << name;
    }
}

TEST_F(PhotoQualityAnalysisServiceTest, FlatPicturesAreNotJudgedButLostOnesAreStillSuggested)
{
    // A flat picture says nothing about focus: never blurry, unless it is nearly all black or
    // white. A sharp picture of a photo without pixels ends with sharpness 0.
    const QList<PhotoQualityInput> inputs{
        input(QStringLiteral("flat"), flat(128)), input(QStringLiteral("black"), flat(3)),
        input(QStringLiteral("white"), flat(252)), input(QStringLiteral("sized 0"), kSharp, {0, 0}),
        input(QStringLiteral("sharp"), kSharp)};
    // No face, a tiny one and a large one select the three groups of thresholds; the same three
    // photos must be suggested in each.
    for (std::optional<double> face :
         {std::optional<double>(), std::optional<double>(0.005), std::optional<double>(0.5)}) {
        const PhotoQualityAnalysisService service(std::make_shared<FixedFaceDetector>(face));
        const auto reviewed = PhotoQualityAnalysisService::reviewCandidates(service.rankQualityCandidates(inputs));
        EXPECT_EQ(ids(reviewed),
                  (QStringList{QStringLiteral("black"), QStringLiteral("white"), QStringLiteral("sized 0")}))
            << face.value_or(-1);
    }
    // An exposure of 0.99 is still not a lost image, so a picture whose focus could not be judged
    // stays out despite its sharpness of 0.
    PhotoQualityScore unjudged{0, 0.99, std::nullopt};
    unjudged.judged = false;
    EXPECT_FALSE(PhotoQualityAnalysisService::isSuggested(unjudged));
}

TEST_F(PhotoQualityAnalysisServiceTest, ProblemKeyOrdersWorstFirstAndKeepsTiesInOrder)
{
    // The rows agree with a key that adds the exposure, the shortfall of sharpness below 0.6 and
    // the shortfall of a present face below 0.08. For 0.02 and 0.3 that is 0.58 + 0.3 = 0.88. The
    // best-photo value is sharpness minus exposure minus the same face shortfall, so 0.6 with a
    // face of 0.05 gives 0.57.
    const struct {
        PhotoQualityScore score;
        double key;
        double value;
    } rules[] = {
        {{0.7, 0, std::nullopt}, 0, 0.7}, {{0.02, 0.3, std::nullopt}, 0.88, -0.28},
        {{0.6, 0, 0.2}, 0, 0.6},          {{0.6, 0, 0.05}, 0.03, 0.57},
        {{0, 1, 0}, 1.68, -1.08},
    };
    for (const auto& r : rules) {
        EXPECT_NEAR(PhotoQualityAnalysisService::problemKey(r.score), r.key, 1e-12) << r.score.sharpness;
        EXPECT_NEAR(PhotoQualityAnalysisService::bestPhotoValue(r.score), r.value, 1e-12) << r.score.sharpness;
    }

    const QList<PhotoQualityInput> inputs{
        input(QStringLiteral("sharp 1"), kSharp), input(QStringLiteral("flat 1"), flat(128)),
        input(QStringLiteral("black"), flat(0)), input(QStringLiteral("flat 2"), flat(128)),
        input(QStringLiteral("sharp 2"), kSharp)};
    EXPECT_EQ(ids(m_service.rankQualityCandidates(inputs)),
              (QStringList{"black", "flat 1", "flat 2", "sharp 1", "sharp 2"}));

    // "d" is above its 0.335 threshold and drops out. "b" leads through its exposure, and the
    // equal "a" and "c" keep their stored order, so filtering also sorts.
    const QList<PhotoQualityCandidate> stored{candidate("a", 0.01, 0), candidate("b", 0.001, 0.5),
                                              candidate("c", 0.01, 0), candidate("d", 0.5, 0)};
    EXPECT_EQ(ids(PhotoQualityAnalysisService::reviewCandidates(stored)), (QStringList{"b", "a", "c"}));
    EXPECT_TRUE(PhotoQualityAnalysisService::reviewCandidates({}).isEmpty());
}

TEST_F(PhotoQualityAnalysisServiceTest, BestPhotoIsTheFirstOfTheBest)
{
    // Only a strictly greater value replaces the current best, so a tie keeps the earlier photo.
    // The small face brings 0.5 down to 0.47, below 0.48, and an exposure of 0.3 brings 0.5 down
    // to 0.2, below 0.3.
    const struct {
        const char* name;
        QList<PhotoQualityCandidate> candidates;
        std::optional<qsizetype> best;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"equals: the first", {candidate("a", 0.3, 0.1), candidate("b", 0.3, 0.1)}, 0},
        {"a better later one", {candidate("a", 0.3, 0.1), candidate("b", 0.4, 0.1)}, 1},
        {"better, worse, as good", {candidate("a", 0.4, 0), candidate("b", 0.1, 0), candidate("c", 0.4, 0)}, 0},
        {"a small face costs 0.03", {candidate("a", 0.5, 0, 0.05), candidate("b", 0.48, 0)}, 1},
        {"a large face costs nothing", {candidate("a", 0.5, 0, 0.2), candidate("b", 0.48, 0)}, 0},
        {"exposure counts against", {candidate("a", 0.5, 0.3), candidate("b", 0.3, 0)}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoQualityAnalysisService::bestCandidateIndex(c.candidates), c.best) << c.name;

    EXPECT_EQ(m_service.recommendedAssetID({}), std::nullopt);
    EXPECT_EQ(m_service.recommendedAssetID({input("a", flat(128)), input("b", flat(128))}), u"a");
    EXPECT_EQ(m_service.recommendedAssetID({input("a", flat(128)), input("b", kSharp), input("c", kSharp)}), u"b");
}

TEST_F(PhotoQualityAnalysisServiceTest, AnUnreadableThumbnailIsLeftOutOfTheScanButFailsTheBestPhotoPick)
{
    const QList<PhotoQualityInput> inputs{input("good", kSharp), input("unreadable", QImage()),
                                          input("later", flat(9))};
    // A damaged photo must not stop a resumable scan at the same batch every time.
    QStringList scored = ids(m_service.rankQualityCandidates(inputs));
    scored.sort();
    EXPECT_EQ(scored, (QStringList{"good", "later"}));
    // The detector was not asked about the unreadable image. Check this before the pick below,
    // which scores through the same detector and could add records.
    EXPECT_EQ(m_detector->sizes().size(), 2);
    // The pick of a keeper names one photo of a set; its caller falls back to the set's first.
    EXPECT_THROW(m_service.recommendedAssetID(inputs), PhotoQualityAnalysisError);
    EXPECT_TRUE(m_service.rankQualityCandidates({}).isEmpty());
}

TEST_F(PhotoQualityAnalysisServiceTest, BackgroundReviewDeliversTheResultOnAWorkerThread)
{
    const QList<PhotoQualityInput> inputs{input("sharp", kSharp), input("flat", flat(128)), input("black", flat(0)),
                                          input("small", kSharp, {20, 20})};
    QFuture<QList<PhotoQualityCandidate>> future = m_service.reviewCandidatesInBackground(inputs);
    // Polled rather than waited for: a waiting thread may take a queued job and run it itself.
    while (!future.isFinished())
        QThread::msleep(1);
    const QList<PhotoQualityCandidate> reviewed = future.result();
    // Taken before the direct ranking call below, which uses the same detector and would record
    // its own thread as well. One entry means the whole batch was scored on a single worker.
    const QSet<QThread*> scoringThreads = m_detector->threads();
    EXPECT_EQ(scoringThreads.size(), 1);
    EXPECT_FALSE(scoringThreads.contains(QThread::currentThread()));
    // "small" holds the sharp picture, but 20 x 20 pixels give a factor of 20/512, about 0.04,
    // which pulls its sharpness under the threshold. "flat" is left out because its focus cannot
    // be judged.
    EXPECT_EQ(ids(reviewed), (QStringList{"black", "small"}));
    EXPECT_EQ(reviewed, PhotoQualityAnalysisService::reviewCandidates(m_service.rankQualityCandidates(inputs)));

    EXPECT_TRUE(m_service.reviewCandidatesInBackground({}).result().isEmpty());

    const QList<PhotoQualityCandidate> skipping =
        m_service.reviewCandidatesInBackground({input("unreadable", QImage()), input("black", flat(0))}).result();
    EXPECT_EQ(ids(skipping), QStringList{"black"});
}

} // namespace
