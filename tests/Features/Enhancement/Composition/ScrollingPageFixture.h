#pragma once

// Long pages and the screenshots a phone would take of them while scrolling: a text document
// rendered with real fonts (DejaVu Sans for Latin, Noto Sans CJK SC for Chinese) at 1080 pixels
// wide, and a feed of packaged photographs (mate-backgrounds, scripts/install-deps.sh) scaled to
// the same width. Each screenshot is 2340 rows high and may carry the same 120-row status bar on
// top; neighbouring screenshots share a chosen number of page rows.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace ScrollingPageFixture {

constexpr int pageWidth = 1080;
constexpr int shotHeight = 2340;
constexpr int statusBarRows = 120;

inline QString englishSentence(QRandomGenerator& random)
{
    static const QStringList words{
        QStringLiteral("the"),       QStringLiteral("report"),    QStringLiteral("shows"),
        QStringLiteral("that"),      QStringLiteral("every"),     QStringLiteral("archive"),
        QStringLiteral("was"),       QStringLiteral("copied"),    QStringLiteral("before"),
        QStringLiteral("midnight"),  QStringLiteral("and"),       QStringLiteral("checked"),
        QStringLiteral("against"),   QStringLiteral("its"),       QStringLiteral("manifest"),
        QStringLiteral("while"),     QStringLiteral("older"),     QStringLiteral("folders"),
        QStringLiteral("stay"),      QStringLiteral("untouched"), QStringLiteral("quarterly"),
        QStringLiteral("figures"),   QStringLiteral("rose"),      QStringLiteral("by"),
        QStringLiteral("twelve"),    QStringLiteral("percent"),   QStringLiteral("across"),
        QStringLiteral("northern"),  QStringLiteral("offices"),   QStringLiteral("shipping"),
        QStringLiteral("costs"),     QStringLiteral("fell"),      QStringLiteral("slightly"),
        QStringLiteral("customers"), QStringLiteral("asked"),     QStringLiteral("for"),
        QStringLiteral("clearer"),   QStringLiteral("invoices"),  QStringLiteral("with"),
        QStringLiteral("dates"),     QStringLiteral("Monday"),    QStringLiteral("Friday"),
        QStringLiteral("meeting"),   QStringLiteral("notes"),     QStringLiteral("budget"),
        QStringLiteral("version"),   QStringLiteral("2.4"),       QStringLiteral("signed"),
        QStringLiteral("quickly"),   QStringLiteral("brown"),     QStringLiteral("window"),
        QStringLiteral("garden"),
    };
    QString sentence;
    const int count = 6 + random.bounded(10);
    for (int i = 0; i < count; ++i) {
        QString word = words[random.bounded(words.size())];
        if (i == 0)
            word[0] = word[0].toUpper();
        sentence += (i ? QStringLiteral(" ") : QString()) + word;
    }
    return sentence + (random.bounded(4) == 0 ? QStringLiteral("; ") : QStringLiteral(". "));
}

inline QString chineseSentence(QRandomGenerator& random)
{
    static const QStringList phrases{
        QStringLiteral("今天"),       QStringLiteral("我们"),   QStringLiteral("整理了"), QStringLiteral("所有"),
        QStringLiteral("照片"),       QStringLiteral("文件夹"), QStringLiteral("并且"),   QStringLiteral("检查"),
        QStringLiteral("备份"),       QStringLiteral("是否"),   QStringLiteral("完整"),   QStringLiteral("会议"),
        QStringLiteral("记录"),       QStringLiteral("显示"),   QStringLiteral("预算"),   QStringLiteral("增加了"),
        QStringLiteral("百分之十二"), QStringLiteral("北方"),   QStringLiteral("办公室"), QStringLiteral("运输"),
        QStringLiteral("费用"),       QStringLiteral("略有"),   QStringLiteral("下降"),   QStringLiteral("客户"),
        QStringLiteral("希望"),       QStringLiteral("发票"),   QStringLiteral("更加"),   QStringLiteral("清楚"),
        QStringLiteral("星期一"),     QStringLiteral("下午"),   QStringLiteral("花园"),   QStringLiteral("窗户"),
        QStringLiteral("版本"),       QStringLiteral("签字"),   QStringLiteral("很快"),   QStringLiteral("明天"),
    };
    QString sentence;
    const int count = 8 + random.bounded(12);
    for (int i = 0; i < count; ++i)
        sentence += phrases[random.bounded(phrases.size())];
    return sentence + (random.bounded(3) == 0 ? QStringLiteral("，") : QStringLiteral("。"));
}

// A document `height` rows high: headings, paragraphs in English and in Chinese, and now and then
// a rule, on white. No two lines alike, as in a real document.
inline QImage textPage(int height, quint32 seed = 11)
{
    QImage page(pageWidth, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QRandomGenerator random(seed);
    QFont latin(QStringLiteral("DejaVu Sans"));
    latin.setPixelSize(40);
    QFont han(QStringLiteral("Noto Sans CJK SC"));
    han.setPixelSize(42);
    QFont heading(QStringLiteral("DejaVu Sans"));
    heading.setPixelSize(54);
    heading.setBold(true);
    const int margin = 56;
    const QRect column(margin, 0, pageWidth - 2 * margin, height);
    int y = 60;
    for (int block = 1; y < height; ++block) {
        if (block % 4 == 1) {
            painter.setFont(heading);
            painter.setPen(QColor(20, 30, 60));
            const QString title = QStringLiteral("%1. ").arg(block / 4 + 1) + englishSentence(random).left(28);
            painter.drawText(QRect(margin, y, column.width(), 80), Qt::AlignLeft | Qt::AlignVCenter, title);
            y += 110;
        }
        const bool chinese = block % 3 == 0;
        painter.setFont(chinese ? han : latin);
        painter.setPen(random.bounded(5) == 0 ? QColor(90, 90, 90) : QColor(25, 25, 25));
        QString paragraph;
        for (int i = 2 + random.bounded(4); i > 0; --i)
            paragraph += chinese ? chineseSentence(random) : englishSentence(random);
        QRect bounds;
        painter.drawText(QRect(margin, y, column.width(), height), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         paragraph, &bounds);
        y += bounds.height() + 44;
        if (block % 5 == 0) {
            painter.setPen(QPen(QColor(200, 200, 205), 3));
            painter.drawLine(margin, y, pageWidth - margin, y);
            y += 40;
        }
    }
    return page;
}

// The packaged photographs the feed is made of, each scaled to 1080 wide.
inline const QStringList& feedPhotoPaths()
{
    static const QStringList paths{
        QStringLiteral("/usr/share/backgrounds/mate/nature/LadyBird.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Garden.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/YellowFlower.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Wood.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/FreshFlower.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Aqua.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/TwoWings.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/RainDrops.jpg"),
    };
    return paths;
}

// A photo feed `height` rows high: the photographs one under the other, 24 white rows apart,
// from the start again when they run out. Null when a photograph cannot be read.
inline QImage photoPage(int height)
{
    QImage page(pageWidth, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    int y = 0;
    for (int i = 0; y < height; ++i) {
        const QImage photo(feedPhotoPaths()[i % feedPhotoPaths().size()]);
        if (photo.isNull())
            return {};
        const QImage scaled = photo.scaledToWidth(pageWidth, Qt::SmoothTransformation);
        painter.drawImage(0, y, scaled);
        y += scaled.height() + 24;
    }
    return page;
}

// The bar a phone draws over every screenshot: the time, signal bars and a battery.
inline QImage statusBar()
{
    QImage bar(pageWidth, statusBarRows, QImage::Format_RGB32);
    bar.fill(QColor(246, 246, 248));
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(60, 0, 300, statusBarRows), Qt::AlignVCenter, QStringLiteral("09:41"));
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(820 + i * 18, 76 - i * 10, 12, 14 + i * 10), Qt::black);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRoundedRect(QRect(920, 44, 90, 40), 10, 10);
    painter.fillRect(QRect(928, 52, 60, 24), Qt::black);
    return bar;
}

// Where each screenshot starts on the page: consecutive ones share `overlap` page rows.
struct Cut {
    int shots = 4;
    int overlap = 320;
    bool withStatusBar = true;

    int pageRowsPerShot() const { return shotHeight - (withStatusBar ? statusBarRows : 0); }
    int step() const { return pageRowsPerShot() - overlap; }
    int pageHeight() const { return (shots - 1) * step() + pageRowsPerShot(); }
    // What a perfect stitch shows: the bar once, then the page from its first row to its last.
    int stitchedHeight() const { return pageHeight() + (withStatusBar ? statusBarRows : 0); }
    // The rows of output to hide at each joint: the bar and the shared rows.
    int seamCut() const { return overlap + (withStatusBar ? statusBarRows : 0); }
};

inline QList<QImage> screenshots(const QImage& page, const Cut& cut)
{
    const QImage bar = statusBar();
    const int header = cut.withStatusBar ? statusBarRows : 0;
    QList<QImage> shots;
    for (int i = 0; i < cut.shots; ++i) {
        QImage shot(pageWidth, shotHeight, QImage::Format_RGB32);
        QPainter painter(&shot);
        if (header)
            painter.drawImage(0, 0, bar);
        painter.drawImage(QPoint(0, header), page.copy(0, i * cut.step(), pageWidth, cut.pageRowsPerShot()));
        painter.end();
        shots.append(shot);
    }
    return shots;
}

// The stitch the screenshots should give.
inline QImage expectedStitch(const QImage& page, const Cut& cut)
{
    QImage expected(pageWidth, cut.stitchedHeight(), QImage::Format_RGB32);
    QPainter painter(&expected);
    const int header = cut.withStatusBar ? statusBarRows : 0;
    if (header)
        painter.drawImage(0, 0, statusBar());
    painter.drawImage(QPoint(0, header), page.copy(0, 0, pageWidth, cut.pageHeight()));
    return expected;
}

// The mean absolute difference of the grey values of two rows of equally wide pictures.
inline double rowDifference(const QImage& a, int rowA, const QImage& b, int rowB)
{
    const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(rowA));
    const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(rowB));
    qint64 sum = 0;
    for (int x = 0; x < a.width(); ++x)
        sum += std::abs(qGray(left[x]) - qGray(right[x]));
    return double(sum) / a.width();
}

} // namespace ScrollingPageFixture
