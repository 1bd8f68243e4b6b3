/*
 * Composes test photos by warping a drawn card or printed page onto a packaged desk photograph and
 * reporting where its corners landed. Each scene function first loads the desk and returns early
 * with a null image if that fails, then works out the corners in pixels, lays the picture there,
 * and ages the finished frame once. The reported corners come from that geometry, not from the
 * pixels, so they stay exact whatever blur or noise is added. Qt draws and stores the images,
 * while OpenCV works directly on their memory through thin matrix headers.
 */
#include "Support/DeskScene.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DeskScene {

namespace {

constexpr double a4Aspect = 1.4142; // height ÷ width

// The matrix borrows the image's pixels without copying, so writes through it change the image,
// and it is valid only while that image lives and keeps its buffer. The image must have 32 bits a
// pixel. Passing the stride keeps rows aligned even when Qt pads them.
cv::Mat wrap(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

// x is divided by the width and y by the height, so (500, 300) in a 1000 × 600 photo becomes (0.5,
// 0.5). The result is then reordered by position in the photo, so index 0 need not be the corner
// that was passed first.
Corners normalisedCorners(const std::array<QPointF, 4>& pixels, QSize size)
{
    Corners corners;
    for (size_t i = 0; i < 4; ++i)
        corners[i] = QPointF(pixels[i].x() / size.width(), pixels[i].y() / size.height());
    return DocumentPhotoGenerator::namedClockwise(corners);
}

// A rectangle of `width` × `height` centred at `centre`, turned `tilt` degrees and with its upper
// edge `narrowing` shorter (seen a little from below).
std::array<QPointF, 4> placed(QPointF centre, double width, double height, double tilt, double narrowing)
{
    const double a = tilt * std::numbers::pi / 180;
    // The rectangle is built around the origin so that the turn below happens about its centre.
    // With width 100 and narrowing 0.04 the upper edge runs from −48 to 48 and the lower from −50
    // to 50.
    const QPointF local[] = {{-width / 2 * (1 - narrowing), -height / 2},
                             {width / 2 * (1 - narrowing), -height / 2},
                             {width / 2, height / 2},
                             {-width / 2, height / 2}};
    std::array<QPointF, 4> out;
    // With y pointing down, this rotation turns clockwise on screen for a positive tilt.
    for (size_t i = 0; i < 4; ++i)
        out[i] = centre
                 + QPointF(local[i].x() * std::cos(a) - local[i].y() * std::sin(a),
                           local[i].x() * std::sin(a) + local[i].y() * std::cos(a));
    return out;
}

} // namespace

const QStringList& deskPaths()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList paths{
        // plasma-workspace-wallpapers: fallen leaves, brown and busy like a wooden desk
        QStringLiteral("/usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg"),
        // mate-backgrounds: a green leaf, and pale planks (little contrast with paper)
        QStringLiteral("/usr/share/backgrounds/mate/nature/Blinds.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Wood.jpg"),
        // lomiri-wallpapers-20.04: bark beside a bright blur
        QStringLiteral("/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg"),
    };
    return paths;
}

QString deskName(const QString& path)
{
    // Plasma wallpapers keep their name in the folder: …/wallpapers/<name>/contents/images/<size>.jpg
    const QStringList parts = path.split(QLatin1Char('/'));
    const qsizetype images = parts.lastIndexOf(QStringLiteral("images"));
    // The check on the index keeps the lookup two folders up inside the list. For the first desk
    // path "images" is part 6, "contents" part 5 and the name "FallenLeaf" part 4.
    if (images >= 2 && parts.at(images - 1) == QStringLiteral("contents"))
        return parts.at(images - 2);
    // Other files are named by what stands before the first dot and then before the first
    // underscore, so "Blinds.jpg" gives "Blinds".
    return parts.last().section(QLatin1Char('.'), 0, 0).section(QLatin1Char('_'), 0, 0);
}

QImage desk(const QString& path, QSize size)
{
    QImageReader reader(path);
    // The orientation stored in the file is applied while reading, so the scaling below sees the
    // sides as they are meant to be viewed.
    reader.setAutoTransform(true);
    const QImage photo = reader.read();
    if (photo.isNull())
        return {};
    // Expanding makes both sides at least as long as asked, and the surplus is cut equally from
    // both ends. A 2560 × 1600 photo for a 1000 × 1000 frame becomes 1600 × 1000 and is cut from x
    // = 300. The 32-bit format is what the compositing in lay() reads and writes.
    const QImage covered = photo.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return covered
        .copy((covered.width() - size.width()) / 2, (covered.height() - size.height()) / 2, size.width(), size.height())
        .convertToFormat(QImage::Format_RGB32);
}

QImage cardFace(int width, double radiusShare, bool back, quint32 seed)
{
    QRandomGenerator random(seed);
    const int height = int(std::lround(width / 1.585));
    // The layout is written for a card 856 units wide and 540 high, and u converts units to
    // pixels: at a width of 428 it is 0.5, so a 30-unit font is 15 pixels high.
    const double u = width / 856.0;
    QImage face(width, height, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width, height), radiusShare * width, radiusShare * width);
    // The clip has to be set before anything is painted: it keeps the area outside the rounded
    // outline transparent, and lay() lets the desk show through there.
    painter.setClipPath(outline);
    QLinearGradient tint(0, 0, width, height);
    tint.setColorAt(0, QColor(232, 240, 247));
    tint.setColorAt(1, QColor(214, 228, 240));
    painter.fillRect(face.rect(), tint);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // x and y give the start of the baseline, in layout units. The font size is held at one pixel
    // or more because Qt does not accept a pixel size of zero.
    const auto text = [&](double x, double y, double px, bool bold, const QString& line) {
        font.setPixelSize(std::max(1, int(px * u)));
        font.setBold(bold);
        painter.setFont(font);
        painter.drawText(QPointF(x * u, y * u), line);
    };
    static const char* const names[] = {"张伟", "李娜", "王芳", "陈静", "刘洋"};
    QString number;
    // The digits and the year are drawn before the side is chosen, so a front and a back of one
    // seed enter their branches with the generator in the same state.
    for (int i = 0; i < 18; ++i)
        number += QChar(u'0' + random.bounded(10));
    const int year = 1950 + random.bounded(50);
    painter.setPen(QColor(30, 36, 48));
    if (!back) {
        text(50, 95, 30, false, QStringLiteral("姓名  ") + QString::fromUtf8(names[random.bounded(5)]));
        text(50, 160, 30, false, QStringLiteral("性别  男      民族  汉"));
        text(50, 225, 30, false,
             QStringLiteral("出生  %1 年 %2 月 %3 日")
                 .arg(year)
                 .arg(1 + random.bounded(12))
                 .arg(1 + random.bounded(28)));
        text(50, 290, 30, false, QStringLiteral("住址  北京市海淀区中关村大街"));
        text(140, 340, 30, false,
             QStringLiteral("%1 号院 %2 楼").arg(random.bounded(1, 99)).arg(random.bounded(1, 30)));
        text(50, 480, 34, true, QStringLiteral("公民身份号码  ") + number);
        const QRectF box(600 * u, 80 * u, 210 * u, 260 * u);
        painter.fillRect(box, QColor(196, 204, 214));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(86, 92, 108));
        painter.drawEllipse(QRectF(box.center().x() - 50 * u, box.top() + 40 * u, 100 * u, 120 * u));
        painter.drawRoundedRect(QRectF(box.left() + 25 * u, box.top() + 170 * u, 160 * u, 120 * u), 50 * u, 50 * u);
    } else {
        painter.setPen(QColor(180, 40, 40));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(60 * u, 50 * u, 120 * u, 120 * u));
        painter.setPen(QColor(30, 36, 48));
        text(230, 105, 44, true, QStringLiteral("中华人民共和国"));
        text(260, 190, 56, true, QStringLiteral("居民身份证"));
        text(160, 400, 30, false, QStringLiteral("签发机关  北京市公安局海淀分局"));
        text(160, 470, 30, false,
             QStringLiteral("有效期限  %1.03.01-%2.03.01").arg(2015 + random.bounded(8)).arg(2035 + random.bounded(8)));
    }
    return face;
}

void lay(QImage& photo, const QImage& picture, const std::array<QPointF, 4>& corners)
{
    // With premultiplied colour, interpolation at the card's edge mixes towards nothing instead of
    // towards the hidden colour of transparent pixels, which would leave a fringe.
    QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const cv::Point2f from[] = {{0, 0},
                                {float(source.width()), 0},
                                {float(source.width()), float(source.height())},
                                {0, float(source.height())}};
    // Entry i here belongs to entry i of `from`, so the order of the corners decides which way up
    // the picture lies.
    cv::Point2f to[4];
    for (size_t i = 0; i < 4; ++i)
        to[i] = cv::Point2f(float(corners[i].x()), float(corners[i].y()));
    const cv::Mat transform = cv::getPerspectiveTransform(from, to);
    // The shadow: the picture's own outline, dark, shifted down and right, and blurred wide.
    QImage shadow(photo.size(), QImage::Format_Grayscale8);
    // In this mask 0 means no shadow and 255 full shadow.
    shadow.fill(0);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        // For a photo whose shorter side is 1000 pixels the shadow moves 5 right and 7.5 down.
        const double offset = std::min(photo.width(), photo.height()) * 0.005;
        QPolygonF outline;
        for (const QPointF& p : corners)
            outline << p + QPointF(offset, offset * 1.5);
        painter.drawPolygon(outline);
    }
    // This header shares the mask's memory, so the blur works in place. The painter above is
    // closed by its block before the pixels are touched here.
    cv::Mat shadowMat(shadow.height(), shadow.width(), CV_8UC1, shadow.bits(), size_t(shadow.bytesPerLine()));
    const double sigma = std::min(photo.width(), photo.height()) * 0.006;
    // A kernel size of zero makes OpenCV derive the kernel from sigma.
    cv::GaussianBlur(shadowMat, shadowMat, cv::Size(0, 0), sigma);

    cv::Mat warped;
    // Whatever the picture does not cover gets alpha 0, which leaves only the shadowed desk in the
    // blend below.
    cv::warpPerspective(wrap(source), warped, transform, cv::Size(photo.width(), photo.height()), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const uchar* shade = shadowMat.ptr<uchar>(y);
        const cv::Vec4b* over = warped.ptr<cv::Vec4b>(y);
        for (int x = 0; x < photo.width(); ++x) {
            // Full shadow leaves 65 % of the desk's brightness.
            const double dim = 1.0 - 0.35 * shade[x] / 255.0;
            const double alpha = over[x][3] / 255.0;
            // Premultiplied source over the shadowed desk (byte order B, G, R, A).
            const auto mix = [&](int desk, int top) {
                // The top colour already carries its alpha, so only the desk is weighted. A desk
                // value of 200 in full shadow with nothing over it gives 130, while an opaque
                // pixel gives its own colour unchanged.
                return std::clamp(int(top + desk * dim * (1 - alpha) + 0.5), 0, 255);
            };
            row[x] =
                qRgb(mix(qRed(row[x]), over[x][2]), mix(qGreen(row[x]), over[x][1]), mix(qBlue(row[x]), over[x][0]));
        }
    }
}

void photograph(QImage& photo, quint32 seed)
{
    QImage image = photo.convertToFormat(QImage::Format_RGB32);
    cv::Mat mat = wrap(image);
    // The blur grows with the photo: sigma is 1 pixel at a longer side of 3000.
    cv::GaussianBlur(mat, mat, cv::Size(0, 0), std::max(image.width(), image.height()) / 3000.0);
    // Signed 16-bit values hold negative noise and sums beyond 255 until the conversion back. Each
    // channel gets its own noise, so the grain is coloured.
    cv::Mat noise(mat.size(), CV_16SC4);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    cv::Mat wide;
    mat.convertTo(wide, CV_16SC4);
    wide += noise;
    // The conversion clamps to 0…255. The matrix already has this size and type, so the result
    // lands in the memory of `image`, which is what gets saved next.
    wide.convertTo(mat, CV_8UC4);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    QImage decoded;
    // If the JPEG cannot be read back, the blurred and noisy picture is used uncompressed.
    photo = decoded.loadFromData(jpeg, "JPEG") ? decoded.convertToFormat(QImage::Format_RGB32) : image;
}

Scene cardOnDesk(const QString& deskPath, QSize size, double radiusShare, double widthShare, double tilt, bool back,
                 quint32 seed)
{
    Scene scene;
    scene.image = desk(deskPath, size);
    if (scene.image.isNull())
        return scene;
    const double width = size.width() * widthShare, height = width / 1.585;
    const std::array<QPointF, 4> corners =
        placed(QPointF(size.width() / 2.0, size.height() / 2.0), width, height, tilt, 0.04);
    // The face is drawn 1.2 times as wide as it will appear, so the warp mostly shrinks it and the
    // text stays sharp.
    lay(scene.image, cardFace(int(width * 1.2), radiusShare, back, seed), corners);
    photograph(scene.image, seed);
    scene.corners = normalisedCorners(corners, size);
    return scene;
}

Scene pageOnDesk(const QString& deskPath, QSize size, const Corners& corners, quint32 seed)
{
    Scene scene;
    scene.image = desk(deskPath, size);
    if (scene.image.isNull())
        return scene;
    std::array<QPointF, 4> pixels;
    for (size_t i = 0; i < 4; ++i)
        pixels[i] = QPointF(corners[i].x() * size.width(), corners[i].y() * size.height());
    // The page is sized by the edge from corner 0 to corner 3, its left side, so the corners must
    // be given from the page's top left, going clockwise.
    const double height = std::hypot(pixels[3].x() - pixels[0].x(), pixels[3].y() - pixels[0].y());
    // The limits keep the text drawable for a tiny page and the memory bounded for a huge one. A
    // left edge of 2000 pixels gives a page of 1414 × 2000.
    const int pageHeight = std::clamp(int(height), 400, 3000);
    lay(scene.image, DocumentPhotoGenerator::printedPage(QSize(int(pageHeight / a4Aspect), pageHeight), seed), pixels);
    photograph(scene.image, seed);
    scene.corners = corners;
    return scene;
}

BookScene openBookOnDesk(const QString& deskPath, QSize size, double widthShare, quint32 seed)
{
    BookScene book;
    book.image = desk(deskPath, size);
    if (book.image.isNull())
        return book;
    const double spreadWidth = size.width() * widthShare, pageWidth = spreadWidth / 2,
                 pageHeight = pageWidth * a4Aspect;
    const std::array<QPointF, 4> spread =
        placed(QPointF(size.width() / 2.0, size.height() / 2.0), spreadWidth, pageHeight, 0, 0.03);
    // Both pages use these same two midpoints, so they meet without a gap or an overlap.
    const QPointF foldTop = (spread[0] + spread[1]) / 2, foldBottom = (spread[3] + spread[2]) / 2;
    const int pagePixels = std::clamp(int(pageHeight), 400, 3000);
    const QSize pageSize(int(pagePixels / a4Aspect), pagePixels);
    for (int side = 0; side < 2; ++side) {
        QImage page = DocumentPhotoGenerator::printedPage(pageSize, seed + quint32(side))
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The paper bends down into the gutter.
            QPainter painter(&page);
            // The shade covers 12 % of the page, starting at its inner edge: the right edge of the
            // left page and the left edge of the right page. Past the gradient's end its last,
            // transparent colour continues, so filling the whole page is harmless.
            const double reach = page.width() * 0.12;
            const double inner = side == 0 ? page.width() : 0;
            QLinearGradient fold(inner, 0, side == 0 ? inner - reach : inner + reach, 0);
            fold.setColorAt(0, QColor(0, 0, 0, 110));
            fold.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(page.rect(), fold);
        }
        const std::array<QPointF, 4> corners = side == 0
                                                   ? std::array<QPointF, 4>{spread[0], foldTop, foldBottom, spread[3]}
                                                   : std::array<QPointF, 4>{foldTop, spread[1], spread[2], foldBottom};
        // The left page goes down first, so the shadow it throws towards the right is covered by
        // the right page.
        lay(book.image, page, corners);
        (side == 0 ? book.leftPage : book.rightPage) = normalisedCorners(corners, size);
    }
    // Run once over the finished spread, so that blur, noise and compression are the same across
    // both pages and the desk.
    photograph(book.image, seed);
    book.spread = normalisedCorners(spread, size);
    return book;
}

} // namespace DeskScene
