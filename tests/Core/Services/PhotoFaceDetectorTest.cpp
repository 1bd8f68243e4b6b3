/*
 * Runs the face detector on generated pictures and checks that it returns the largest face's share
 * of the image area, or nothing when no face is confirmed. Expected shares are derived from the
 * head width handed to drawnFace. The fixture skips a test when the face cascade is absent, and
 * the remaining cases cover missing cascade files and one detector shared by several threads.
 */
#include "Core/Services/PhotoFaceDetector.h"

#include "Support/DrawnFace.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class PhotoFaceDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no detector is built without
        // its data.
        if (!QFile::exists(OpenCvPhotoFaceDetector::defaultCascadePath()))
            GTEST_SKIP() << "the face cascade of opencv-data is not installed";
    }
};

TEST_F(PhotoFaceDetectorTest, PlainImagesHaveNoFace)
{
    QImage gray(96, 96, QImage::Format_RGB32);
    gray.fill(QColor(128, 128, 128));
    QImage gradient(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y) {
        // The largest value is 95 * 2 = 190, so both ramps stay within a byte and never wrap into
        // a hard edge.
        for (int x = 0; x < 96; ++x)
            gradient.setPixel(x, y, qRgb(x * 2, y * 2, 100));
    }
    const auto detector = PhotoFaceDetector::standard();
    EXPECT_FALSE(detector->largestFaceArea(gray));
    EXPECT_FALSE(detector->largestFaceArea(gradient));
    EXPECT_FALSE(detector->largestFaceArea(QImage()));
}

TEST_F(PhotoFaceDetectorTest, FindsAFaceAndMeasuresItsShareOfTheImage)
{
    // The tests keep to generated pictures (real photographs are measured in
    // bench/FaceDetectionBench.cpp), so a drawn face stands in; it is found at every size here. The 96-pixel cases are
    // the scan's thumbnails: a head 10% of the width covers about a hundredth of the image, the smallest face the
    // review rule tells apart, and must still be found.
    const struct {
        int side;
        double width;
    } cases[] = {{96, 0.1}, {96, 0.2}, {96, 0.4}, {96, 0.6}, {64, 0.4}, {200, 0.2}, {512, 0.12}, {512, 0.5}};
    const auto detector = PhotoFaceDetector::standard();
    for (const auto& c : cases) {
        // A head of width w is taken to cover w * w * 1.3 of the square image. For 0.4 that is
        // 0.208, so the measured area must lie between 0.1248 and 0.2912.
        const double headBox = c.width * c.width * 1.3;
        const std::optional<double> area = detector->largestFaceArea(drawnFace(c.side, c.width));
        ASSERT_TRUE(area) << c.side << " px, head " << c.width;
        EXPECT_GT(*area, headBox * 0.6) << c.side << " px, head " << c.width;
        EXPECT_LT(*area, headBox * 1.4) << c.side << " px, head " << c.width;
    }
    // Stricter than the loop for the smallest head: 0.1 gives a head box of 0.013, whose lower
    // bound of 0.0078 would let an area below a hundredth pass.
    EXPECT_GE(*detector->largestFaceArea(drawnFace(96, 0.1)), 0.01);
}

TEST_F(PhotoFaceDetectorTest, AFaceShapeWithoutEyesDoesNotCount)
{
    // Head, brows, nose and mouth without eyes: the face cascade takes it for a face, as it
    // takes textures and animals on real thumbnails, but no eye confirms it.
    OpenCvPhotoFaceDetector::Options unconfirmed;
    // An empty eye path leaves faces unconfirmed but still reported, unlike a path to a missing
    // file, for which the test below expects no face.
    unconfirmed.eyeCascadePath.clear();
    const OpenCvPhotoFaceDetector faceCascadeAlone(unconfirmed);
    const auto detector = PhotoFaceDetector::standard();
    const struct {
        int side;
        double width;
    } cases[] = {{96, 0.2}, {96, 0.6}, {512, 0.5}};
    for (const auto& c : cases) {
        const QImage eyeless = drawnFace(c.side, c.width, false);
        // This must hold first: it shows that the face cascade does fire on the drawing, so the
        // refusal below comes from the eye check.
        ASSERT_TRUE(faceCascadeAlone.largestFaceArea(eyeless)) << c.side << " px, head " << c.width;
        EXPECT_FALSE(detector->largestFaceArea(eyeless)) << c.side << " px, head " << c.width;
        EXPECT_TRUE(detector->largestFaceArea(drawnFace(c.side, c.width))) << c.side << " px, head " << c.width;
    }
}

// Lives outside the test because qInstallMessageHandler takes a plain function pointer, so the
// lambda there cannot capture a local list.
QStringList warnings;

TEST_F(PhotoFaceDetectorTest, AMissingCascadeFindsNoFaceAndSaysSoOnce)
{
    const QString missing = QStringLiteral("/nonexistent/cascade.xml");
    OpenCvPhotoFaceDetector::Options noFaces;
    noFaces.faceCascadePath = missing;
    OpenCvPhotoFaceDetector::Options noEyes;
    noEyes.eyeCascadePath = missing;
    // Each round breaks one path and leaves the other at its default, so either missing file alone
    // must be enough to find nothing.
    for (const OpenCvPhotoFaceDetector::Options& options : {noFaces, noEyes}) {
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        // Built after the handler is installed, so a warning is caught whether it comes from the
        // constructor or from the first call.
        const OpenCvPhotoFaceDetector detector(options);
        const std::optional<double> first = detector.largestFaceArea(drawnFace(96, 0.5));
        const std::optional<double> second = detector.largestFaceArea(drawnFace(96, 0.5));
        // The handler is process-wide; it is put back before the checks because a failing ASSERT
        // returns from the test at once.
        qInstallMessageHandler(previous);
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().contains(missing));
    }
}

TEST_F(PhotoFaceDetectorTest, DetectorsWorkSideBySideOnManyThreads)
{
    const QImage face = drawnFace(96, 0.4);
    const auto detector = PhotoFaceDetector::standard();
    const std::optional<double> expected = detector->largestFaceArea(face);
    ASSERT_TRUE(expected);
    std::vector<std::optional<double>> found(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The index is captured by value since the loop goes on changing it. Each thread writes
        // only its own element, and the vector is not resized while they run, so the results need
        // no lock.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                found[i] = detector->largestFaceArea(face);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::optional<double>& area : found)
        EXPECT_EQ(area, expected);
}

} // namespace
