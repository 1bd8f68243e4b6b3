#include "Features/Documents/IDCardDetectionService.h"
#include "Features/Documents/IDDocumentScanService.h"
#include "Features/Documents/IDScanTypes.h"
#include "Support/DeskScene.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/HeldBackScenes.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace IDCardDetectionServiceTestCases {

namespace Service = IDCardDetectionService;

// An axis-aligned observation `width` × `height` (normalised) centred in the picture.
RectangleObservation centredObservation(double width, double height, double confidence)
{
    RectangleObservation o;
    const double left = 0.5 - width / 2, bottom = 0.5 - height / 2;
    o.bottomLeft = {left, bottom};
    o.bottomRight = {left + width, bottom};
    o.topRight = {left + width, bottom + height};
    o.topLeft = {left, bottom + height};
    o.boundingBox = QRectF(left, bottom, width, height);
    o.confidence = confidence;
    return o;
}

RectangleObservation withRatio(double r, double area, double confidence = 1)
{
    return centredObservation(std::sqrt(area * r), std::sqrt(area / r), confidence);
}

// Lines read from a picture, scripted by a marker: a red pixel in the top-left corner reads as
// a card number, anything else as nothing.
class MarkerRecognizer : public TextRecognizer {
public:
    QList<RecognizedTextLine> recognize(const QImage& image, const TextRecognitionRequest& request,
                                        const CancellationToken& = CancellationToken()) const override
    {
        ++calls;
        EXPECT_EQ(request.level, TextRecognitionRequest::Level::fast);
        EXPECT_EQ(request.languages, QStringList({QStringLiteral("zh-Hans"), QStringLiteral("en-US")}));
        if (image.pixelColor(0, 0) == QColor(Qt::red))
            return {RecognizedTextLine{QStringLiteral("No. 123456789"), {}, 1}};
        return {};
    }
    mutable int calls = 0;
};

class FailingRecognizer : public TextRecognizer {
public:
    QList<RecognizedTextLine> recognize(const QImage&, const TextRecognitionRequest&,
                                        const CancellationToken& = CancellationToken()) const override
    {
        throw TextRecognitionUnavailable("no language data");
    }
};

QImage marked(QSize size, QPoint marker)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(marker, Qt::red);
    return image;
}

TEST(IDScanTypesTest, RawValuesAndSideAssignment)
{
    EXPECT_EQ(IDScanOutputs::fromRawValue(u"twoPagePDF"), IDScanOutput::twoPagePDF);
    for (const QString& other : {QStringLiteral("TwoPagePDF"), QStringLiteral("pdf"), QString()})
        EXPECT_FALSE(IDScanOutputs::fromRawValue(other)) << other.toStdString();
    for (IDScanOutput output : IDScanOutputs::allCases())
        EXPECT_EQ(IDScanOutputs::fromRawValue(IDScanOutputs::rawValue(output)), output);
    EXPECT_EQ(IDScanModes::rawValue(IDScanMode::idDocument), QStringLiteral("idDocument"));
    EXPECT_EQ(IDScanModes::fromRawValue(u"document"), IDScanMode::document);
    EXPECT_EQ(int(IDDocumentSide::back), 1);

    IDDocumentScanSelection selection;
    EXPECT_TRUE(selection.selectedImages[0].isNull() && selection.selectedImages[1].isNull());
    EXPECT_FALSE(selection.croppedFlags[0] || selection.croppedFlags[1]);
    const QImage front = marked({10, 6}, {1, 1}), photo = marked({40, 30}, {2, 2}), back = marked({12, 8}, {0, 0});
    selection.assign(IDDocumentSide::front, front, photo, true);
    selection.candidateImages.append(photo);
    selection.assign(IDDocumentSide::back, photo, photo, false);
    selection.assign(IDDocumentSide::back, back, photo, true);
    EXPECT_EQ(selection.selectedImages[0], front);
    EXPECT_TRUE(selection.croppedFlags[0]);
    EXPECT_EQ(selection.selectedImages[1], back);
    EXPECT_EQ(selection.originalImages[1], photo);
    EXPECT_TRUE(selection.croppedFlags[1]);
    EXPECT_EQ(selection.candidateImages.size(), 1);
}

TEST(IDCardDetectionServiceTest, RectangleScores)
{
    const struct {
        const char* name;
        RectangleObservation observation;
        double score;
    } cases[] = {
        {"card proportions, area 0.4, sure", withRatio(1.585, 0.4), 7},
        {"upright card", withRatio(0.6309148264984227, 0.4), 7},
        {"half sure, area 0.2", withRatio(1.585, 0.2, 0.5), 4 + 1 + 0.8},
        {"97 % of the picture", withRatio(1.585, 0.97), -1},
        {"2 % of the picture", withRatio(1.585, 0.02), 4 + 2 + 1 - 0.38},
        {"longer side 9 % of the picture", withRatio(1.585, 0.09 * 0.09 / 1.585), -1},
        {"nearly square, wide", withRatio(1.05, 0.4), -1},
        {"nearly square, tall", withRatio(0.95, 0.4), -1},
        {"too long", withRatio(2.3, 0.4), -1},
        {"too tall", withRatio(0.44, 0.4), -1},
        {"collapsed", centredObservation(0.5, 0, 1), -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Service::scoreRectangle(c.observation), c.score, 1e-9) << c.name;

    // Sides are measured in pixels: in a 4:3 photo a real card (normalised 1.585 × 3/4 = 1.19)
    // scores 7, and beats a rectangle that only looks card-shaped in normalised units.
    const QSizeF photo(2048, 1536);
    const RectangleObservation card = withRatio(1.585 * 0.75, 0.4), wider = withRatio(1.585, 0.4);
    EXPECT_NEAR(Service::scoreRectangle(card, photo), 7, 1e-9);
    EXPECT_LT(Service::scoreRectangle(wider, photo), Service::scoreRectangle(card, photo));
    EXPECT_EQ(Service::bestObservation({wider, card}, photo)->topLeft, card.topLeft);

    // Equal scores: the first is cut; rejected ones never win.
    const RectangleObservation first = withRatio(1.585, 0.4, 0.7);
    RectangleObservation second = first;
    for (QPointF* corner : {&second.topLeft, &second.topRight, &second.bottomRight, &second.bottomLeft})
        *corner += QPointF(0.01, 0);
    second.boundingBox.translate(0.01, 0);
    ASSERT_EQ(Service::scoreRectangle(first), Service::scoreRectangle(second));
    EXPECT_EQ(Service::bestObservation({first, second})->topLeft, first.topLeft);
    EXPECT_EQ(Service::bestObservation({withRatio(1.05, 0.4), second})->topLeft, second.topLeft);
    EXPECT_FALSE(Service::bestObservation({withRatio(1.05, 0.4), withRatio(1.585, 0.99)}));
    EXPECT_FALSE(Service::bestObservation({}));
}

TEST(IDCardDetectionServiceTest, TextScoresAndTheOrientationMargin)
{
    const struct {
        QString line;
        int score;
    } cases[] = {
        {QStringLiteral("No. 123456789"), 28},
        {QStringLiteral("ABC"), 3},
        {QStringLiteral("1850"), 4},
        {QStringLiteral("2031"), 19},
        {QStringLiteral("1999 2000 123456"), 15 + 16}, // one line adds 15 once
        {QStringLiteral("12345"), 5},
        {QStringLiteral("1234567890123456789"), 19}, // 19 digits: no whole word of 6…18
        {QStringLiteral("姓名 张伟"), 5},
        {QStringLiteral("👍🏽e\u0301"), 2}, // grapheme clusters, not code units
    };
    for (const auto& c : cases)
        EXPECT_EQ(Service::textScore(c.line), c.score) << c.line.toStdString();
    EXPECT_FALSE(Service::prefersSecond(20, 25));
    EXPECT_TRUE(Service::prefersSecond(20, 26));

    // Readings (score, confidence-weighted score, confidence): the second wins only with a
    // weighted lead above 5 and a confident reading of its own. Figures as read on real cards.
    using Reading = Service::OrientationReading;
    const struct {
        const char* name;
        Reading a, b;
        bool second;
    } readings[] = {
        {"upright card against its garbled half turn", {87, 80.2, 0.92}, {109, 36.1, 0.33}, false},
        {"garbled as photographed, clear turned", {98, 35.2, 0.36}, {124, 117.1, 0.94}, true},
        {"nothing read, noise the other way", {0, 0, 0}, {185, 46.4, 0.25}, false},
        {"lead of exactly 5", {20, 20, 1}, {25, 25, 1}, false},
        {"lead above 5, sure", {20, 20, 1}, {26, 26, 1}, true},
        {"lead above 5, not sure enough", {20, 10, 0.5}, {40, 27.6, 0.69}, false},
        {"nothing read either way", {}, {}, false},
    };
    for (const auto& r : readings)
        EXPECT_EQ(Service::prefersSecond(r.a, r.b), r.second) << r.name;
    EXPECT_EQ(Service::orientationScore(marked({8, 8}, {0, 0}), FailingRecognizer()), 0);
}

TEST(IDCardDetectionServiceTest, OrientationFollowsTheText)
{
    MarkerRecognizer reader;
    // Landscape: itself against a half turn.
    EXPECT_EQ(Service::autoAlignCardLandscape(marked({40, 20}, {0, 0}), reader).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(reader.calls, 2);
    EXPECT_EQ(Service::autoAlignCardLandscape(marked({40, 20}, {39, 19}), reader).pixelColor(0, 0), QColor(Qt::red));
    // Portrait: a quarter counter-clockwise (the top-right corner comes to the top left) unless the
    // clockwise turn reads more.
    for (const QPoint marker : {QPoint(19, 0), QPoint(0, 39)}) {
        const QImage turned = Service::autoAlignCardLandscape(marked({20, 40}, marker), reader);
        EXPECT_EQ(turned.size(), QSize(40, 20));
        EXPECT_EQ(turned.pixelColor(0, 0), QColor(Qt::red)) << marker.x() << "," << marker.y();
    }
    // Nothing read either way: the first candidate.
    const QImage plain = marked({20, 40}, {5, 5});
    const QImage kept = Service::autoAlignCardLandscape(plain, FailingRecognizer());
    EXPECT_EQ(kept.size(), QSize(40, 20));
    EXPECT_EQ(kept.pixelColor(5, 14), QColor(Qt::red)); // (5, 5) turned counter-clockwise

    // A whole portrait photo (no card cut) stays as taken unless a quarter turn reads clearly
    // better; either quarter turn may win.
    const struct {
        QPoint marker;
        QSize size;
        QPoint red;
    } whole[] = {
        {{0, 0}, {20, 40}, {0, 0}},  // reads as taken
        {{5, 5}, {20, 40}, {5, 5}},  // reads no way: as taken
        {{19, 0}, {40, 20}, {0, 0}}, // reads turned counter-clockwise
        {{0, 39}, {40, 20}, {0, 0}}, // reads turned clockwise
    };
    for (const auto& w : whole) {
        const QImage result = Service::autoAlignWholePhoto(marked({20, 40}, w.marker), reader);
        EXPECT_EQ(result.size(), w.size) << w.marker.x() << "," << w.marker.y();
        EXPECT_EQ(result.pixelColor(w.red), QColor(Qt::red)) << w.marker.x() << "," << w.marker.y();
    }
    EXPECT_EQ(Service::autoAlignWholePhoto(plain, FailingRecognizer()).cacheKey(), plain.cacheKey());
    // Landscape ones as a card: itself against its half turn.
    EXPECT_EQ(Service::autoAlignWholePhoto(marked({40, 20}, {39, 19}), reader).pixelColor(0, 0), QColor(Qt::red));
}

TEST(IDCardDetectionServiceTest, DownsamplingAndTurning)
{
    const struct {
        QSize size;
        QSize expected;
    } cases[] = {{{4000, 3000}, {2048, 1536}}, {{1600, 1200}, {1600, 1200}}, {{5000, 2}, {2048, 1}},
                 {{2, 5000}, {1, 2048}},       {{3000, 4000}, {1536, 2048}}, {{1, 1}, {1, 1}}};
    for (const auto& c : cases) {
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QImage reduced = Service::downsample(image, 2048);
        EXPECT_EQ(reduced.size(), c.expected) << c.size.width() << "x" << c.size.height();
        if (c.expected == c.size) {
            EXPECT_EQ(reduced.cacheKey(), image.cacheKey()) << "no copy of a picture small enough";
        }
    }
    QImage clear(3000, 1000, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(Service::downsample(clear, 2048).hasAlphaChannel());
    EXPECT_TRUE(Service::downsample(QImage(), 2048).isNull());

    const QImage none;
    EXPECT_EQ(Service::rotateClockwise(none).cacheKey(), none.cacheKey());
    QImage tall = marked({300, 500}, {0, 0});
    tall.setDevicePixelRatio(2);
    const QImage turned = Service::rotateClockwise(tall);
    EXPECT_EQ(turned.size(), QSize(500, 300));
    EXPECT_EQ(turned.devicePixelRatio(), 1.0);
    EXPECT_EQ(turned.pixelColor(499, 0), QColor(Qt::red));
}

TEST(IDCardDetectionServiceTest, CardsAtFourTurnsComeBackCutAndUpright)
{
    QList<QImage> cards;
    for (int turns = 0; turns < 4; ++turns) {
        const DocumentPhotoGenerator::CardPhoto photo =
            DocumentPhotoGenerator::cardPhoto(QSize(2400, 1800), turns, quint32(11 + turns));
        const Service::ProcessResult result = Service::processImportedCard(photo.image);
        SCOPED_TRACE(turns);
        EXPECT_EQ(result.originalImage.size(), QSize(2048, 1536));
        EXPECT_TRUE(result.isCropped);
        const QImage& card = result.cardImage;
        ASSERT_FALSE(card.isNull());
        EXPECT_GT(card.width(), card.height());
        EXPECT_NEAR(double(card.width()) / card.height(), 1.585, 0.12);
        EXPECT_GT(DocumentPhotoGenerator::uprightness(card, photo.card), 0)
            << "card " << turns << " came back upside down";
        cards << card;
    }
    // The page a person would print, for a look by eye.
    QDir().mkpath(QStringLiteral(TOLVANE_SCREENSHOT_DIR));
    IDDocumentScanService::applyWatermark(QStringLiteral("仅供办理业务使用"),
                                          IDDocumentScanService::renderedImage(cards, 1.0))
        .save(QDir(QStringLiteral(TOLVANE_SCREENSHOT_DIR)).filePath(QStringLiteral("id-document-cards.png")));
}

TEST(IDCardDetectionServiceTest, PhotosWithoutACardGiveTheWholePhoto)
{
    QImage grey(900, 1200, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QImage blankPage(1200, 900, QImage::Format_RGB32);
    blankPage.fill(Qt::white);
    QImage clear(640, 480, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage line(5000, 2, QImage::Format_RGB32);
    line.fill(Qt::darkGreen);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    const QImage desk = DocumentPhotoGenerator::blankPhoto(5, 0, QSize(1600, 1200)).image;
    // A card hanging over the photo's edge: its outline is no closed quadrilateral in the photo.
    const DocumentPhotoGenerator::CardPhoto whole = DocumentPhotoGenerator::cardPhoto(QSize(1600, 1200), 0, 3);
    const QImage acrossEdge = whole.image.copy(700, 0, 900, 1200);

    const struct {
        const char* name;
        QImage photo;
        QSize card;
    } cases[] = {
        {"grey portrait", grey, {900, 1200}}, // kept as taken
        {"blank page", blankPage, {1200, 900}},
        {"transparent", clear, {640, 480}},
        {"5000 x 2", line, {2048, 1}},
        {"1 x 1", dot, {1, 1}},
        {"desk without a card", desk, {1600, 1200}},
    };
    for (const auto& c : cases) {
        const Service::ProcessResult result = Service::processImportedCard(c.photo);
        EXPECT_FALSE(result.isCropped) << c.name;
        EXPECT_EQ(result.cardImage.size(), c.card) << c.name;
    }
    const Service::ProcessResult edge = Service::processImportedCard(acrossEdge);
    EXPECT_EQ(edge.originalImage.size(), acrossEdge.size());
    EXPECT_FALSE(edge.cardImage.isNull());

    const Service::ProcessResult empty = Service::processImportedCard(QImage());
    EXPECT_TRUE(empty.cardImage.isNull());
    EXPECT_FALSE(empty.isCropped);
}

// The corners of an observation, top-left origin, named as the detector names them.
DocumentPhotoGenerator::Corners topLeftCorners(const RectangleObservation& o)
{
    const auto flip = [](const QPointF& p) { return QPointF(p.x(), 1 - p.y()); };
    return {flip(o.topLeft), flip(o.topRight), flip(o.bottomRight), flip(o.bottomLeft)};
}

TEST(IDCardDetectionServiceTest, RoundedCardsOnRealDesksAreFoundAtTheirEdges)
{
    // Real ID-1 cards have corners of 3.18 mm radius, 3.7 % of their width; 12 MP desk photos,
    // the card a little tilted and seen from slightly below. The outline found runs along the
    // card's straight edges to where they meet, whatever the radius.
    const double radii[] = {0, 0.01, 0.02, 0.037, 0.05};
    int found = 0, total = 0;
    for (const double radius : radii) {
        int foundHere = 0, totalHere = 0;
        for (int d = 0; d < 2; ++d) {
            const QString desk = DeskScene::deskPaths().at(d);
            const bool back = (total % 2) == 1;
            const DeskScene::Scene scene = DeskScene::cardOnDesk(desk, QSize(4000, 3000), radius, 0.45, d == 0 ? 4 : -3,
                                                                 back, quint32(70 + total));
            ASSERT_FALSE(scene.image.isNull()) << desk.toStdString() << " (scripts/install-deps.sh installs it)";
            ++total;
            ++totalHere;
            const QImage base = Service::downsample(scene.image, Service::maxDimension);
            const std::optional<RectangleObservation> best =
                Service::bestObservation(Service::detectRectangles(base), QSizeF(base.size()));
            const std::string name =
                QStringLiteral("radius %1 on %2").arg(radius).arg(DeskScene::deskName(desk)).toStdString();
            EXPECT_TRUE(best.has_value()) << name;
            if (!best)
                continue;
            const double error = DocumentPhotoGenerator::largestCornerError(topLeftCorners(*best), scene.corners);
            EXPECT_LE(error, 0.012) << name;
            if (error <= 0.012) {
                ++found;
                ++foundHere;
            }
        }
        std::printf("cards found at radius %.1f %% of the width: %d of %d\n", radius * 100, foundHere, totalHere);
    }
    std::printf("cards found: %d of %d\n", found, total);

    // The whole way at the real radius: cut out, card-shaped and upright.
    const DeskScene::Scene scene =
        DeskScene::cardOnDesk(DeskScene::deskPaths().at(0), QSize(4000, 3000), 0.037, 0.5, 2, false, 90);
    const Service::ProcessResult result = Service::processImportedCard(scene.image);
    EXPECT_TRUE(result.isCropped);
    EXPECT_NEAR(double(result.cardImage.width()) / result.cardImage.height(), 1.585, 0.08);
    EXPECT_GT(DocumentPhotoGenerator::uprightness(result.cardImage, DeskScene::cardFace(856, 0.037, false, 90)), 0);
}

TEST(IDCardDetectionServiceTest, CardsHeldAtArmsLengthAreCutByTheirShape)
{
    // A fixed sample of the held-back set on packaged photographs (the bench prints the whole
    // table): cards 15 to 24 % of the frame's width, a few hundredths of its area, one against
    // something else on the desk.
    for (const int index : {0, 6, 7}) {
        const HeldBackScenes::CardScene scene = HeldBackScenes::cardScene(HeldBackScenes::Half::heldBack, index);
        ASSERT_FALSE(scene.image.isNull()) << "scripts/install-deps.sh installs the wallpapers";
        const QImage base = Service::downsample(scene.image, Service::maxDimension);
        const std::optional<RectangleObservation> best =
            Service::bestObservation(Service::detectRectangles(base), QSizeF(base.size()));
        ASSERT_TRUE(best.has_value()) << scene.name.toStdString();
        EXPECT_LE(HeldBackScenes::relativeCornerError(DocumentPhotoGenerator::namedClockwise(topLeftCorners(*best)),
                                                      scene.card, base.size()),
                  0.03)
            << scene.name.toStdString();
    }
}

TEST(IDCardDetectionServiceTest, CardsOnCrowdedOrPaleDesksAreCutAndDesksWithoutOneGiveNone)
{
    // A fixed sample of the wide set (the bench prints the whole table): cards whose contour runs
    // into a cup, pencil or flower beside them, on pale photographs, in portrait frames; and
    // photographs without a card, some with those things on them, where no card may be invented.
    using HeldBackScenes::Half;
    const struct {
        Half half;
        int index;
        bool card;
    } cases[] = {
        {Half::fit, 3, true},   // against other things, 1920 × 1080
        {Half::fit, 6, true},   // pale photograph, portrait
        {Half::fit, 23, true},  // against other things on a pale photograph, portrait
        {Half::fit, 26, true},  // a third of the width, 1920 × 1080
        {Half::fit, 1, false},  // things on the desk, no card
        {Half::fit, 6, false},  // a pale photograph, no card
        {Half::fit, 34, false}, // a basketball court, its lines and boards
    };
    for (const auto& c : cases) {
        const HeldBackScenes::CardScene scene =
            c.card ? HeldBackScenes::cardScene(c.half, c.index) : HeldBackScenes::noCardScene(c.half, c.index);
        ASSERT_FALSE(scene.image.isNull()) << "scripts/install-deps.sh installs the wallpapers";
        const QImage base = Service::downsample(scene.image, Service::maxDimension);
        const std::optional<RectangleObservation> card = Service::findCard(base);
        if (!c.card) {
            EXPECT_FALSE(card.has_value()) << scene.name.toStdString();
            continue;
        }
        ASSERT_TRUE(card.has_value()) << scene.name.toStdString();
        EXPECT_LE(HeldBackScenes::relativeCornerError(DocumentPhotoGenerator::namedClockwise(topLeftCorners(*card)),
                                                      scene.card, base.size()),
                  0.03)
            << scene.name.toStdString();
    }
}

TEST(IDCardDetectionServiceTest, ADarkBandAlongAnEdgeStaysOnTheCard)
{
    // A pale face 634 × 300 (the card without its band, 2.11 wide) with a dark stripe 100 high
    // above it: together 634 × 400, a card's proportions.
    const auto photo = [](QColor desk, QColor band) {
        QImage image(1000, 800, QImage::Format_RGB32);
        image.fill(desk);
        QPainter painter(&image);
        painter.fillRect(QRect(183, 200, 634, 100), band);
        painter.fillRect(QRect(183, 300, 634, 300), QColor(225, 232, 240));
        return image;
    };
    // The face's outline, bottom-left origin.
    RectangleObservation face;
    face.topLeft = {0.183, 0.625};
    face.topRight = {0.817, 0.625};
    face.bottomRight = {0.817, 0.25};
    face.bottomLeft = {0.183, 0.25};
    face.boundingBox = QRectF(0.183, 0.25, 0.634, 0.375);
    face.confidence = 0.9;

    const std::optional<RectangleObservation> widened =
        Service::withEdgeBand(photo(QColor(150, 140, 120), QColor(20, 30, 80)), face);
    ASSERT_TRUE(widened.has_value());
    EXPECT_NEAR(widened->topLeft.y(), 0.75, 0.01);
    EXPECT_NEAR(widened->topRight.y(), 0.75, 0.01);
    EXPECT_EQ(widened->bottomLeft, face.bottomLeft);
    EXPECT_NEAR(widened->boundingBox.height(), 0.5, 0.01);
    // No band (the desk beyond is as the stripe would be), a desk of many tones, a card already of
    // its proportions: the outline stands.
    EXPECT_FALSE(Service::withEdgeBand(photo(QColor(150, 140, 120), QColor(150, 140, 120)), face));
    EXPECT_FALSE(Service::withEdgeBand(photo(QColor(20, 30, 80), QColor(20, 30, 80)), face));
    EXPECT_FALSE(Service::withEdgeBand(photo(QColor(150, 140, 120), QColor(20, 30, 80)), withRatio(1.585 * 0.8, 0.2)));
}

TEST(IDCardDetectionServiceTest, TheWholePhotoFallbackTurnsOnlyWhenTheTextSaysSo)
{
    // A card too far away to hold legible print (its longer side under a tenth of the photo's
    // height) on upright desk photos: what the fast reading makes of it either way is noise, and
    // the photo stays as it was taken.
    int kept = 0, total = 0;
    for (int d = 0; d < 3; ++d) {
        const DeskScene::Scene scene = DeskScene::cardOnDesk(DeskScene::deskPaths().at(d), QSize(4000, 3000), 0.037,
                                                             0.07, d - 1, d == 1, quint32(110 + d));
        const Service::ProcessResult result = Service::processImportedCard(scene.image);
        EXPECT_FALSE(result.isCropped) << d;
        ++total;
        const bool upright = result.cardImage.size() == result.originalImage.size()
                             && DocumentPhotoGenerator::uprightness(result.cardImage, result.originalImage) > 0;
        EXPECT_TRUE(upright) << DeskScene::deskName(DeskScene::deskPaths().at(d)).toStdString()
                             << " came back upside down";
        kept += upright ? 1 : 0;
    }
    std::printf("fallback kept upright: %d of %d\n", kept, total);

    // A close-up of a printed page, every edge beyond the frame, taken upside down: the text reads
    // clearly the other way, and the photo is turned.
    const DeskScene::Scene page = DeskScene::pageOnDesk(
        DeskScene::deskPaths().at(0), QSize(4000, 3000),
        {QPointF(-0.05, -0.35), QPointF(1.05, -0.35), QPointF(1.05, 1.35), QPointF(-0.05, 1.35)}, 120);
    const QImage upsideDown = page.image.mirrored(true, true);
    const Service::ProcessResult turned = Service::processImportedCard(upsideDown);
    EXPECT_FALSE(turned.isCropped);
    EXPECT_GT(
        DocumentPhotoGenerator::uprightness(turned.cardImage, Service::downsample(page.image, Service::maxDimension)),
        0)
        << "a page that reads clearly turned is turned";

    // Portrait photos: a desk without a card stays as taken; the same page close-up taken with the
    // camera held sideways reads clearly after a quarter turn, and is turned back.
    const QString deskPath = DeskScene::deskPaths().at(0);
    const Service::ProcessResult portraitDesk =
        Service::processImportedCard(DeskScene::desk(deskPath, QSize(3000, 4000)));
    EXPECT_FALSE(portraitDesk.isCropped);
    EXPECT_EQ(portraitDesk.cardImage.cacheKey(), portraitDesk.originalImage.cacheKey())
        << DeskScene::deskName(deskPath).toStdString() << " was turned";
    const Service::ProcessResult sideways = Service::processImportedCard(Service::rotateClockwise(page.image));
    EXPECT_FALSE(sideways.isCropped);
    ASSERT_EQ(sideways.cardImage.size(), QSize(2048, 1536));
    EXPECT_GT(
        DocumentPhotoGenerator::uprightness(sideways.cardImage, Service::downsample(page.image, Service::maxDimension)),
        0)
        << "a portrait photo whose text reads clearly after a quarter turn is turned";
}

} // namespace IDCardDetectionServiceTestCases
