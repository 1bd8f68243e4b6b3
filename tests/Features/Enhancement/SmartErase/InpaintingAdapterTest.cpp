#include "Features/Enhancement/SmartErase/InpaintingAdapter.h"

#include "ConstantFillModel.h"
#include "Features/Enhancement/SmartErase/ClassicalInpaintingModel.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"
#include "Features/Enhancement/SmartErase/SmartEraseMaskRaster.h"
#include "Support/HoleSimilarity.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cstring>

#include <gtest/gtest.h>

namespace {

QImage adapterMask(const QSize& size, const QRect& marked)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter(&mask).fillRect(marked, Qt::white);
    return mask;
}

// Stripes a hole can be filled from: any patch of them is a perfect answer.
QImage adapterStripes(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x / 8) % 2 ? QColor(200, 60, 40) : QColor(30, 160, 90));
    return image;
}

SmartEraseError::Case adapterErrorCase(const std::function<void()>& run)
{
    try {
        run();
    } catch (const SmartEraseError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no SmartEraseError";
    return SmartEraseError::Case::modelUnavailable;
}

} // namespace

TEST(InpaintingAdapterTest, ContextRegionTable)
{
    struct Case {
        QSize picture;
        QRect marked;
        QRect region;
    };
    const QList<Case> cases{
        {{4000, 3000}, {1995, 1495, 10, 10}, {1872, 1372, 256, 256}}, // centred square
        {{4000, 3000}, {1998, 1498, 5, 5}, {1872, 1372, 257, 257}},   // half-pixel centre rounds outward
        {{4000, 3000}, {0, 0, 10, 10}, {0, 0, 133, 133}},             // cut by the corner
        {{1000, 800}, {100, 50, 100, 100}, {22, 0, 256, 228}},        // the worked example
        {{1000, 800}, {400, 300, 300, 10}, {250, 5, 600, 600}},       // twice the longer side
        {{128, 128}, {60, 60, 2, 2}, {0, 0, 128, 128}},               // small pictures: all of it
        {{120, 80}, {0, 0, 120, 1}, {0, 0, 120, 80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InpaintingAdapter::contextRegion(adapterMask(c.picture, c.marked)), c.region) << c.marked.x();

    // A stroke from corner to corner spans the picture: all of it is context.
    SmartEraseMask diagonal;
    diagonal.commit({{{0, 0}, {1, 1}}, 0.01, false});
    EXPECT_EQ(InpaintingAdapter::contextRegion(SmartEraseMaskRaster::maskImage({900, 600}, diagonal)),
              QRect(0, 0, 900, 600));
}

TEST(InpaintingAdapterTest, FittedRectangleLetterboxesTheRegion)
{
    EXPECT_EQ(InpaintingAdapter::fittedRect({256, 228}, {512, 512}), QRectF(0, 28, 512, 456));
    EXPECT_EQ(InpaintingAdapter::fittedRect({133, 133}, {512, 512}), QRectF(0, 0, 512, 512));
    const QRectF wide = InpaintingAdapter::fittedRect({600, 300}, {512, 512});
    EXPECT_DOUBLE_EQ(wide.top(), 128);
    EXPECT_DOUBLE_EQ(wide.height(), 256);
}

TEST(InpaintingAdapterTest, MasksWithNothingOrEverythingMarkedAreRefused)
{
    const ConstantFillModel model;
    const QImage photo = adapterStripes({300, 200});
    EXPECT_EQ(adapterErrorCase([&] {
                  InpaintingAdapter::render(photo, adapterMask({300, 200}, {}), model);
              }),
              SmartEraseError::Case::emptyMask);
    EXPECT_EQ(adapterErrorCase([&] {
                  InpaintingAdapter::render(photo, adapterMask({300, 200}, {0, 0, 300, 200}), model);
              }),
              SmartEraseError::Case::invalidMask);
    EXPECT_EQ(adapterErrorCase([&] {
                  InpaintingAdapter::render(photo, adapterMask({30, 20}, {1, 1, 2, 2}), model);
              }),
              SmartEraseError::Case::invalidMask); // not the photo's size
    EXPECT_EQ(adapterErrorCase([&] { InpaintingAdapter::render(QImage(), QImage(), model); }),
              SmartEraseError::Case::invalidMask);
}

TEST(InpaintingAdapterTest, OnlyMarkedPixelsChangeAndDeepInsideIsTheModelsPatch)
{
    const ConstantFillModel model(QColor(255, 0, 255));
    const QImage photo = adapterStripes({1000, 800}).convertToFormat(QImage::Format_RGB888);
    const QImage mask = adapterMask(photo.size(), {100, 50, 100, 100});
    const QImage result = InpaintingAdapter::render(photo, mask, model).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(result.size(), photo.size());

    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            if (qGray(mask.pixel(x, y)) == 0 && result.pixel(x, y) != photo.pixel(x, y))
                FAIL() << "unmarked pixel changed at " << x << "," << y;
    EXPECT_EQ(result.pixelColor(150, 100), QColor(255, 0, 255));
    // Along the inner edge the photo and the patch mix.
    const QColor edge = result.pixelColor(100, 100);
    EXPECT_NE(edge, QColor(255, 0, 255));
    EXPECT_NE(edge, photo.pixelColor(100, 100));

    // The model saw the region letterboxed with black bars that its mask keeps.
    const InpaintingModel::Request request = model.lastRequest();
    EXPECT_EQ(request.content, QRectF(0, 28, 512, 456));
    const QImage modelMask = request.inputs.value(QStringLiteral("mask"));
    EXPECT_EQ(modelMask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(modelMask.pixel(256, 10)), 0);
    EXPECT_EQ(qGray(modelMask.pixel(256, 150)), 255);
    EXPECT_EQ(request.inputs.value(QStringLiteral("image")).pixelColor(256, 10), QColor(Qt::black));
}

TEST(InpaintingAdapterTest, AModelOfAnySizeSeesTheRegionUnscaled)
{
    // Answers a checkerboard of single pixels: any scaling on the way in or out smears it grey.
    class CheckerModel : public ConstantFillModel {
    public:
        bool takesAnySize() const override { return true; }
        QHash<QString, QImage> predict(const Request& request) const override
        {
            ConstantFillModel::predict(request);
            const QSize size = request.inputs.value(QStringLiteral("image")).size();
            QImage out(size, QImage::Format_RGB888);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    out.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
            return {{QStringLiteral("output"), out}};
        }
    };
    const CheckerModel model;
    const QImage photo = adapterStripes({1000, 800});
    const QImage mask = adapterMask(photo.size(), {100, 50, 100, 100});
    const QImage result = InpaintingAdapter::render(photo, mask, model).convertToFormat(QImage::Format_RGB888);

    const InpaintingModel::Request request = model.lastRequest();
    EXPECT_EQ(request.inputs.value(QStringLiteral("image")).size(), QSize(256, 228)); // the region {22, 0, 256, 228}
    EXPECT_EQ(request.inputs.value(QStringLiteral("mask")).size(), QSize(256, 228));
    EXPECT_EQ(request.inputs.value(QStringLiteral("mask")).format(), QImage::Format_Grayscale8);
    EXPECT_EQ(request.content, QRectF(0, 0, 256, 228));
    // The region starts at an even column, so the checker keeps its parity in the photo.
    for (int y = 60; y < 140; ++y)
        for (int x = 110; x < 190; ++x)
            ASSERT_EQ(result.pixelColor(x, y), (x + y) % 2 ? QColor(Qt::white) : QColor(Qt::black)) << x << "," << y;
}

TEST(InpaintingAdapterTest, PatchIsTakenFromTheExactFittedRectangle)
{
    // A model that answers white in the picture and keeps the bars black: a patch cut with its
    // edges rounded outward would darken the photo where a stroke meets its edge.
    class BarKeepingModel : public ConstantFillModel {
    public:
        BarKeepingModel() : ConstantFillModel(Qt::white) {}
        QHash<QString, QImage> predict(const Request& request) const override
        {
            QImage out = ConstantFillModel::predict(request).value(QStringLiteral("output"));
            QPainter painter(&out);
            painter.fillRect(QRectF(0, 0, 512, request.content.top()), Qt::black);
            return {{QStringLiteral("output"), out}};
        }
    };
    const BarKeepingModel model;
    // White photo, white patch: any grey in the result came from a bar.
    QImage photo(1000, 900, QImage::Format_RGB888);
    photo.fill(Qt::white);
    // A stroke along the top edge: its region, cut by the edge, lies on fractional bars.
    const QImage mask = adapterMask(photo.size(), {400, 0, 150, 40});
    const QRect region = InpaintingAdapter::contextRegion(mask);
    const QRectF fitted = InpaintingAdapter::fittedRect(region.size(), {512, 512});
    ASSERT_NE(fitted.top(), std::floor(fitted.top())) << "the case needs a fractional bar";
    const QImage result = InpaintingAdapter::render(photo, mask, model);
    for (int x = 410; x < 540; ++x)
        EXPECT_GE(qGray(result.pixel(x, 0)), 235) << x;
}

TEST(InpaintingAdapterTest, ModelFilesThatDoNotFitAreUnavailable)
{
    QTemporaryDir dir;
    const QImage photo = adapterStripes({300, 200});
    const QImage mask = adapterMask(photo.size(), {100, 80, 20, 20});
    const QString renamedInput = dir.filePath(QStringLiteral("picture.model"));
    writeModelFile(renamedInput, QStringLiteral("classical"), QStringLiteral("picture"));
    const QString renamedOutput = dir.filePath(QStringLiteral("result.model"));
    writeModelFile(renamedOutput, QStringLiteral("classical"), QStringLiteral("image"), QStringLiteral("result"));
    const QString unknownKind = dir.filePath(QStringLiteral("kind.model"));
    writeModelFile(unknownKind, QStringLiteral("no-such-network"));
    const QString garbled = dir.filePath(QStringLiteral("garbled.model"));
    {
        QFile file(garbled);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"kind\": \"classical\", \"inputs\": [{\"name\": \"image\", \"width\": 99999");
    }
    for (const QString& path :
         {renamedInput, renamedOutput, unknownKind, garbled, dir.filePath(QStringLiteral("missing"))})
        EXPECT_EQ(adapterErrorCase([&] { InpaintingAdapter::render(photo, mask, path); }),
                  SmartEraseError::Case::modelUnavailable)
            << path.toStdString();
}

TEST(InpaintingAdapterTest, ShippedModelFillsFromTheSurroundings)
{
    const std::unique_ptr<InpaintingModel> model =
        InpaintingModelLoader::load(InpaintingModelLoader::resourceModelPath());
    ASSERT_TRUE(model);
    const InpaintingModel::ImageInput image{QStringLiteral("image"), 512, 512, InpaintingModel::PixelFormat::rgb};
    EXPECT_EQ(model->imageInput(QStringLiteral("image")), image);
    EXPECT_EQ(model->imageInput(QStringLiteral("mask"))->format, InpaintingModel::PixelFormat::grey);

    // A round hole in stripes comes back as stripes; the rest is the photo.
    const QImage photo = adapterStripes({400, 300});
    QImage mask(photo.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(200, 150), 30, 30);
    }
    const QImage result = InpaintingAdapter::render(photo, mask, InpaintingModelLoader::resourceModelPath());
    double error = 0;
    int holes = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 0) {
                error += std::abs(qGray(result.pixel(x, y)) - qGray(photo.pixel(x, y)));
                ++holes;
            }
    ASSERT_GT(holes, 2000);
    EXPECT_LT(error / holes, 20.0);
}

TEST(InpaintingAdapterTest, ClassicalFillReadsOnlyInsideTheContent)
{
    // Black bars above and below; the hole touches the top bar. Nothing black may come in.
    QImage canvas(128, 128, QImage::Format_RGB888);
    canvas.fill(Qt::black);
    QPainter(&canvas).fillRect(QRect(0, 20, 128, 88), QColor(40, 120, 220));
    QImage mask(canvas.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter(&mask).fillRect(QRect(40, 20, 40, 30), Qt::white); // wide: the patch method
    QPainter(&mask).fillRect(QRect(10, 90, 60, 2), Qt::white);  // thin: fast marching
    const QImage filled = ClassicalInpaintingModel::fill(canvas, mask, QRect(0, 20, 128, 88));
    for (int y = 20; y < 108; ++y)
        for (int x = 0; x < 128; ++x) {
            const QColor c = filled.pixelColor(x, y);
            ASSERT_LE(std::abs(c.red() - 40) + std::abs(c.green() - 120) + std::abs(c.blue() - 220), 6)
                << x << "," << y;
        }
    EXPECT_EQ(filled.pixelColor(5, 5), QColor(Qt::black)); // outside the content: untouched
}

TEST(InpaintingAdapterTest, RealPhotoHolesComeBackAtLeastAsCloseAsFastMarching)
{
    // Packaged photographs (lomiri-wallpapers), cut around a part and scaled to 800 pixels wide;
    // a round hole of 3 % of the cut over a mountain ridge, foliage, a sky gradient and a blurred
    // background. Fast marching over the whole cut is the yardstick, by SSIM inside the hole.
    struct Case {
        const char* name;
        QString photo;
        QRect cut;
        QPointF centre; // share of the cut
    };
    const QString folder = QStringLiteral("/usr/share/backgrounds/");
    const QList<Case> cases{
        {"mountain ridge",
         folder + QStringLiteral("sunset_by_Aitzol_Berasategi.jpg"),
         {2600, 1000, 1200, 900},
         {0.5, 0.5}},
        {"leaves", folder + QStringLiteral("Dragonfly_by_Bolly.jpg"), {500, 1900, 1200, 900}, {0.5, 0.5}},
        {"evening sky", folder + QStringLiteral("sunset_by_Aitzol_Berasategi.jpg"), {400, 100, 1200, 900}, {0.5, 0.5}},
        {"blurred background",
         folder + QStringLiteral("Kleiber_by_Lukas_Baubkus.jpg"),
         {3600, 2000, 1200, 900},
         {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFileInfo::exists(c.photo)) << c.photo.toStdString() << " (scripts/install-test-deps.sh)";
        const QImage photo = QImage(c.photo)
                                 .copy(c.cut)
                                 .scaledToWidth(800, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(photo.size(), QSize(800, 600));
        QImage mask(photo.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        {
            QPainter painter(&mask);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            const double radius = std::sqrt(0.03 * 800 * 600 / M_PI);
            painter.drawEllipse(QPointF(c.centre.x() * 800, c.centre.y() * 600), radius, radius);
        }
        // The hidden pixels are painted over first: nothing of them may come back. The fill is
        // taken straight from the model, before the adapter's soft edge mixes the painted rim back.
        QImage covered = photo;
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                if (qGray(mask.pixel(x, y)) >= 128)
                    covered.setPixelColor(x, y, QColor(255, 0, 255));
        const QImage ours = ClassicalInpaintingModel::fill(covered, mask, covered.rect());

        QImage telea = covered;
        const cv::Mat picture(telea.height(), telea.width(), CV_8UC3, telea.bits(), size_t(telea.bytesPerLine()));
        cv::Mat hole(mask.height(), mask.width(), CV_8UC1, mask.bits(), size_t(mask.bytesPerLine()));
        cv::Mat filled;
        cv::inpaint(picture, hole > 127, filled, 3, cv::INPAINT_TELEA);
        filled.copyTo(picture);

        const std::optional<HoleSimilarity::Figures> ourFigures = HoleSimilarity::measure(photo, ours, mask);
        const std::optional<HoleSimilarity::Figures> teleaFigures = HoleSimilarity::measure(photo, telea, mask);
        ASSERT_TRUE(ourFigures && teleaFigures);
        std::printf("%s: SSIM %.4f (fast marching %.4f), PSNR %.2f dB (%.2f dB)\n", c.name, ourFigures->ssim,
                    teleaFigures->ssim, ourFigures->psnr, teleaFigures->psnr);
        EXPECT_GE(ourFigures->ssim, teleaFigures->ssim);
    }
}

TEST(InpaintingAdapterTest, ClassicalFillIsTheSameForAnyThreadCount)
{
    // A texture with a hole large enough for several copies, each searched in many bands.
    cv::Mat texture(900, 1200, CV_8UC3);
    cv::RNG random(5);
    random.fill(texture, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 2.5);
    QImage photo(texture.cols, texture.rows, QImage::Format_RGB888);
    for (int y = 0; y < texture.rows; ++y)
        std::memcpy(photo.scanLine(y), texture.ptr(y), size_t(texture.cols) * 3);
    QImage mask(photo.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(560, 430), 260, 230);
    }
    const int threads = cv::getNumThreads();
    QList<QImage> fills;
    for (const int count : {1, 3, 8}) {
        cv::setNumThreads(count);
        fills.append(ClassicalInpaintingModel::fill(photo, mask, photo.rect()));
    }
    cv::setNumThreads(threads);
    ASSERT_FALSE(fills.first().isNull());
    EXPECT_NE(fills.first(), photo);
    EXPECT_EQ(fills.at(1), fills.first());
    EXPECT_EQ(fills.at(2), fills.first());
}
