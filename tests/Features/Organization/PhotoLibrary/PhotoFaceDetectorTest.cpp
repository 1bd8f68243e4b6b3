#include "Features/Organization/PhotoLibrary/PhotoFaceDetector.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A plain frontal face: skin-toned head, dark hair, brows, eyes (shaded sockets, whites, irises)
// and mouth, on a dark background; without eyes when asked. `width` is the head's share of the
// image width; the head is 1.3 times as tall.
QImage drawnFace(int side, double width, bool eyes = true)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = side * width;
    const double h = w * 1.3;
    const double cx = side / 2.0;
    const double cy = side / 2.0;
    const QRectF head(cx - w / 2, cy - h / 2, w, h);
    painter.setBrush(QColor(225, 190, 160));
    painter.drawEllipse(head);
    painter.setBrush(QColor(60, 40, 30));
    painter.drawRect(QRectF(cx - w * 0.36, cy - h * 0.17, w * 0.26, h * 0.04));
    painter.drawRect(QRectF(cx + w * 0.10, cy - h * 0.17, w * 0.26, h * 0.04));
    for (const double left : {cx - w * 0.33, cx + w * 0.13}) {
        if (!eyes)
            break;
        const QRectF eye(left, cy - h * 0.10, w * 0.20, h * 0.07);
        painter.setBrush(QColor(170, 130, 105)); // the shadow of the socket
        painter.drawEllipse(eye.adjusted(-w * 0.03, -h * 0.03, w * 0.03, h * 0.02));
        painter.setBrush(QColor(245, 245, 240));
        painter.drawEllipse(eye);
        const double iris = eye.height() * 1.1;
        painter.setBrush(QColor(70, 50, 35));
        painter.drawEllipse(QRectF(eye.center().x() - iris / 2, eye.center().y() - iris / 2, iris, iris));
        painter.setBrush(QColor(10, 10, 10));
        painter.drawEllipse(eye.center(), iris * 0.22, iris * 0.22);
    }
    painter.setBrush(QColor(190, 150, 120));
    painter.drawEllipse(QRectF(cx - w * 0.08, cy + h * 0.05, w * 0.16, h * 0.08));
    painter.setBrush(QColor(120, 50, 50));
    painter.drawEllipse(QRectF(cx - w * 0.18, cy + h * 0.20, w * 0.36, h * 0.06));
    painter.setBrush(QColor(50, 35, 25));
    QPainterPath hair;
    hair.moveTo(head.left(), cy - h * 0.15);
    hair.arcTo(head, 180, -180);
    hair.lineTo(head.right(), cy - h * 0.25);
    hair.arcTo(head.adjusted(w * 0.05, h * 0.12, -w * 0.05, 0), 0, 180);
    hair.closeSubpath();
    painter.drawPath(hair);
    return image;
}

class PhotoFaceDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    // bench/FaceDetectionBench.cpp), so a drawn face stands in; it is found at every size here. The 96-pixel cases are the scan's thumbnails: a head
    // 10% of the width covers about a hundredth of the image, the smallest face the review
    // rule tells apart, and must still be found.
    const struct {
        int side;
        double width;
    } cases[] = {{96, 0.1}, {96, 0.2}, {96, 0.4}, {96, 0.6}, {64, 0.4}, {200, 0.2}, {512, 0.12}, {512, 0.5}};
    const auto detector = PhotoFaceDetector::standard();
    for (const auto& c : cases) {
        const double headBox = c.width * c.width * 1.3;
        const std::optional<double> area = detector->largestFaceArea(drawnFace(c.side, c.width));
        ASSERT_TRUE(area) << c.side << " px, head " << c.width;
        EXPECT_GT(*area, headBox * 0.6) << c.side << " px, head " << c.width;
        EXPECT_LT(*area, headBox * 1.4) << c.side << " px, head " << c.width;
    }
    EXPECT_GE(*detector->largestFaceArea(drawnFace(96, 0.1)), 0.01);
}

TEST_F(PhotoFaceDetectorTest, AFaceShapeWithoutEyesDoesNotCount)
{
    // Head, brows, nose and mouth without eyes: the face cascade takes it for a face, as it
    // takes textures and animals on real thumbnails, but no eye confirms it.
    OpenCvPhotoFaceDetector::Options unconfirmed;
    unconfirmed.eyeCascadePath.clear();
    const OpenCvPhotoFaceDetector faceCascadeAlone(unconfirmed);
    const auto detector = PhotoFaceDetector::standard();
    const struct {
        int side;
        double width;
    } cases[] = {{96, 0.2}, {96, 0.6}, {512, 0.5}};
    for (const auto& c : cases) {
        const QImage eyeless = drawnFace(c.side, c.width, false);
        ASSERT_TRUE(faceCascadeAlone.largestFaceArea(eyeless)) << c.side << " px, head " << c.width;
        EXPECT_FALSE(detector->largestFaceArea(eyeless)) << c.side << " px, head " << c.width;
        EXPECT_TRUE(detector->largestFaceArea(drawnFace(c.side, c.width))) << c.side << " px, head " << c.width;
    }
}

QStringList warnings;

TEST_F(PhotoFaceDetectorTest, AMissingCascadeFindsNoFaceAndSaysSoOnce)
{
    const QString missing = QStringLiteral("/nonexistent/cascade.xml");
    OpenCvPhotoFaceDetector::Options noFaces;
    noFaces.faceCascadePath = missing;
    OpenCvPhotoFaceDetector::Options noEyes;
    noEyes.eyeCascadePath = missing;
    for (const OpenCvPhotoFaceDetector::Options& options : {noFaces, noEyes}) {
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        const OpenCvPhotoFaceDetector detector(options);
        const std::optional<double> first = detector.largestFaceArea(drawnFace(96, 0.5));
        const std::optional<double> second = detector.largestFaceArea(drawnFace(96, 0.5));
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
