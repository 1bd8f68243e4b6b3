#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

// Phone screenshots drawn with real fonts at 1080 pixels across (a chat, a receipt and a form, in
// Chinese and English), read by the real detector with Tesseract. Every text is drawn with its
// role; the test measures how much of each text's ink lies under the detected boxes.

namespace {

enum class ShotRole {
    cover, // what a person covers: under boxes to the last few antialiased pixels
    decoy, // nothing to cover, mostly look-alikes (dates, times, versions, figures): left bare
    label, // beside a covered text on its line; may go either way
};

struct ShotText {
    QString text;
    ShotRole role;
    QRect area; // where its ink can lie, in shot pixels
    QImage ink; // its glyphs alone over `area`, as alpha
};

struct Shot {
    QString name;
    QImage image;
    QList<ShotText> texts;
};

QFont shotFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws texts and keeps each one's ink, so coverage is measured on the glyphs themselves.
class ShotPainter {
public:
    ShotPainter(QString name, int height, QColor background)
        : m_shot{std::move(name), QImage(1080, height, QImage::Format_RGB32), {}}
    {
        m_shot.image.fill(background);
    }

    // The text with its baseline starting at `origin` (its right end there when `alignRight`).
    void text(const QString& text, ShotRole role, const QFont& font, QPointF origin, QColor colour = Qt::black,
              bool alignRight = false)
    {
        const QFontMetricsF metrics(font);
        if (alignRight)
            origin.rx() -= metrics.horizontalAdvance(text);
        const QRect area = metrics.boundingRect(text).translated(origin).toAlignedRect().adjusted(-3, -3, 3, 3);
        QImage ink(area.size(), QImage::Format_Alpha8);
        ink.fill(0);
        for (QImage* target : {&m_shot.image, &ink}) {
            QPainter painter(target);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(target == &ink ? origin - QPointF(area.topLeft()) : origin, text);
        }
        m_shot.texts.append({text, role, area, ink});
    }

    void fill(const QRectF& rect, QColor colour, double radius = 0)
    {
        QPainter painter(&m_shot.image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.fillPath(path, colour);
    }

    Shot finish() { return std::move(m_shot); }

private:
    Shot m_shot;
};

const QString kSans = QStringLiteral("Noto Sans CJK SC");
const QString kMono = QStringLiteral("Noto Sans Mono CJK SC");
const QString kLatin = QStringLiteral("DejaVu Sans");

// A chat in Chinese: bubbles left and right beside square avatars, a time stamp between them.
Shot chatShot()
{
    ShotPainter shot(QStringLiteral("chat"), 2000, QColor(0xED, 0xED, 0xED));
    const QFont message = shotFont(kSans, 46);
    shot.fill(QRectF(0, 0, 1080, 200), QColor(0xF7, 0xF7, 0xF7));
    shot.text(QStringLiteral("09:41"), ShotRole::decoy, shotFont(kSans, 40, true), QPointF(70, 70));
    shot.text(QStringLiteral("张经理"), ShotRole::decoy, shotFont(kSans, 50), QPointF(465, 165));
    const struct {
        const char* text;
        bool mine;
        ShotRole role;
    } bubbles[] = {
        {"房租 ¥3,280.50 已付", false, ShotRole::cover},
        {"押金 ￥6,000.00 下周转", true, ShotRole::cover},
        {"我的手机 139 0000 1111", false, ShotRole::cover},
        {"卡号 6222-0000-1111-2222", true, ShotRole::cover},
        {"明天下午 3 点在 2 号门见", false, ShotRole::decoy},
        {"转账 200元 收到了吗", true, ShotRole::cover},
        {"身份证 110105 19491231 002X", false, ShotRole::cover},
        {"版本 V2.4.1 已更新", true, ShotRole::decoy},
        {"元旦快乐！2025", false, ShotRole::decoy},
    };
    double y = 260;
    int index = 0;
    for (const auto& b : bubbles) {
        if (index++ == 4) { // a time stamp between two turns of the talk
            shot.text(QStringLiteral("昨天 21:30"), ShotRole::decoy, shotFont(kSans, 34), QPointF(455, y + 40),
                      QColor(0x99, 0x99, 0x99));
            y += 100;
        }
        const QString text = QString::fromUtf8(b.text);
        const double width = QFontMetricsF(message).horizontalAdvance(text) + 64;
        const double left = b.mine ? 1080 - 170 - width : 170;
        shot.fill(QRectF(b.mine ? 950 : 40, y, 110, 110), QColor(0x7A, 0x9C, 0xC6), 12);
        shot.fill(QRectF(left, y, width, 110), b.mine ? QColor(0x95, 0xEC, 0x69) : Qt::white, 14);
        shot.text(text, b.role, message, QPointF(left + 32, y + 72));
        y += 170;
    }
    return shot.finish();
}

// A shop receipt in a monospaced font: items on the left, amounts on the right, a row of
// figures in columns.
Shot receiptShot()
{
    ShotPainter shot(QStringLiteral("receipt"), 2500, Qt::white);
    const QFont body = shotFont(kMono, 38);
    shot.text(QStringLiteral("购物小票 RECEIPT"), ShotRole::decoy, shotFont(kMono, 48, true), QPointF(330, 120));
    const struct {
        const char* left;
        const char* right;
        ShotRole role; // of the right-hand text; the left one is a label beside a covered amount
    } rows[] = {
        {"订单时间", "2024-05-06 13:45:10", ShotRole::decoy},
        {"门店", "No. 0231", ShotRole::decoy},
        {"拿铁咖啡 x2", "¥36.00", ShotRole::cover},
        {"Croissant x1", "¥18.50", ShotRole::cover},
        {"实付款", "¥128.00", ShotRole::cover},
        {"Total", "￥1,058.00", ShotRole::cover},
        {"会员手机", "138 1234 5678", ShotRole::cover},
        {"会员卡", "6222 0211 1101 2221", ShotRole::cover},
        {"Card paid", "CNY 3,280.50", ShotRole::cover},
        {"Table 12", "Guests 4", ShotRole::decoy},
    };
    double y = 260;
    for (const auto& r : rows) {
        const ShotRole leftRole = r.role == ShotRole::cover ? ShotRole::label : ShotRole::decoy;
        shot.text(QString::fromUtf8(r.left), leftRole, body, QPointF(80, y));
        shot.text(QString::fromUtf8(r.right), r.role, body, QPointF(1000, y), Qt::black, true);
        y += 120;
    }
    // Figures in columns one and 1.25 em apart, in the receipt's font and in a proportional one:
    // the recogniser writes each gap as one space, and joined the figures would make a mobile and
    // a card number; a person sees prices and counts.
    const QList<QStringList> columns{
        {QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("18"), QStringLiteral("22"), QStringLiteral("25"),
         QStringLiteral("30")},
        {QStringLiteral("1500"), QStringLiteral("2400"), QStringLiteral("3100"), QStringLiteral("4800")}};
    for (const QFont& font : {body, shotFont(kSans, 40)}) {
        for (const QStringList& figures : columns) {
            for (const double ems : {1.0, 1.25}) {
                double x = 80;
                for (const QString& figure : figures) {
                    shot.text(figure, ShotRole::decoy, font, QPointF(x, y));
                    x += QFontMetricsF(font).horizontalAdvance(figure) + ems * font.pixelSize();
                }
                y += 100;
            }
        }
    }
    shot.text(QStringLiteral("谢谢惠顾 Thank you!"), ShotRole::decoy, body, QPointF(300, y + 60));
    return shot.finish();
}

// A settings form in English: grey labels above their values, rules between the fields.
Shot formShot()
{
    ShotPainter shot(QStringLiteral("form"), 2100, Qt::white);
    shot.text(QStringLiteral("Account details"), ShotRole::decoy, shotFont(kLatin, 52, true), QPointF(60, 120));
    const struct {
        const char* label;
        const char* value;
        ShotRole role;
    } fields[] = {
        {"Full name", "Li Wei", ShotRole::decoy},
        {"Mobile", "+86 139 0000 1111", ShotRole::cover},
        {"Bank card", "6222 0000 1111 2222", ShotRole::cover},
        {"Email", "li.wei@example.com", ShotRole::cover},
        {"ID number", "110105 19491231 002X", ShotRole::cover},
        {"Date of birth", "1990-04-12", ShotRole::decoy},
        {"Monthly rent", "¥3,280.50", ShotRole::cover},
        {"Postcode", "100080", ShotRole::decoy},
        {"App version", "3.12.4 (build 2024)", ShotRole::decoy},
        {"Meeting", "10:30 - 11:45, Room 1203", ShotRole::decoy},
    };
    double y = 230;
    for (const auto& f : fields) {
        shot.text(QString::fromUtf8(f.label), ShotRole::decoy, shotFont(kLatin, 32), QPointF(60, y + 40),
                  QColor(0x88, 0x88, 0x88));
        shot.text(QString::fromUtf8(f.value), f.role, shotFont(kLatin, 42), QPointF(60, y + 110));
        shot.fill(QRectF(60, y + 160, 960, 2), QColor(0xE0, 0xE0, 0xE0));
        y += 185;
    }
    return shot.finish();
}

// The share of the text's ink that lies under the boxes.
double inkUnderBoxes(const ShotText& text, const QList<QRect>& boxes)
{
    qint64 ink = 0, covered = 0;
    for (int y = 0; y < text.ink.height(); ++y) {
        const uchar* row = text.ink.constScanLine(y);
        for (int x = 0; x < text.ink.width(); ++x) {
            if (row[x] < 128)
                continue;
            ++ink;
            const QPoint at = text.area.topLeft() + QPoint(x, y);
            if (std::any_of(boxes.begin(), boxes.end(), [&](const QRect& box) { return box.contains(at); }))
                ++covered;
        }
    }
    return ink ? double(covered) / double(ink) : 0;
}

} // namespace

TEST(PrivacyRedactionScreenshots, CoversWhatAPersonWouldAndLeavesTheLookalikes)
{
    for (const QString& family : {kSans, kMono, kLatin})
        ASSERT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString() << " is not installed";
    const RedactionDetectors standard = RedactionDetectors::standard();
    QStringList read; // what the recogniser read, for the messages
    RedactionDetectors detectors;
    detectors.textLines = [&](const QImage& image) {
        const QList<RecognizedTextLine> lines = standard.textLines(image);
        for (const RecognizedTextLine& line : lines)
            read << line.text;
        return lines;
    };
    const QString folder = QStringLiteral(TOLVANE_SCREENSHOT_DIR);
    QDir().mkpath(folder);

    int covers = 0, covered = 0, decoys = 0, spared = 0;
    for (const Shot& shot : {chatShot(), receiptShot(), formShot()}) {
        read.clear();
        const RedactionDetection found = PrivacyRedactionService::detect(shot.image, detectors);
        ASSERT_TRUE(found.textSearched);
        QList<QRect> boxes;
        for (const RedactionCandidate& candidate : found.candidates)
            if (candidate.kind == RedactionKind::text)
                boxes << PrivacyRedactionService::pixelRect(candidate.rect, shot.image.size());
        shot.image.save(folder + QStringLiteral("/redaction-%1.png").arg(shot.name));
        PrivacyRedactionService::render(shot.image, found.candidates, RedactionStyle::blackBar)
            .save(folder + QStringLiteral("/redaction-%1-covered.png").arg(shot.name));
        const std::string lines = read.join(QStringLiteral(" | ")).toStdString();
        for (const ShotText& text : shot.texts) {
            const double share = inkUnderBoxes(text, boxes);
            if (text.role == ShotRole::cover) {
                ++covers;
                covered += share >= 0.95;
                EXPECT_GE(share, 0.95) << shot.name.toStdString() << ": \"" << text.text.toStdString()
                                       << "\" is readable; the recogniser read: " << lines;
            } else if (text.role == ShotRole::decoy) {
                ++decoys;
                spared += share <= 0.05;
                EXPECT_LE(share, 0.05) << shot.name.toStdString() << ": \"" << text.text.toStdString()
                                       << "\" is covered; the recogniser read: " << lines;
            }
        }
    }
    std::cout << "redaction on rendered screenshots: " << covered << " of " << covers << " lines covered, " << spared
              << " of " << decoys << " look-alikes left bare\n";
    RecordProperty("covered", QStringLiteral("%1/%2").arg(covered).arg(covers).toStdString());
    RecordProperty("spared", QStringLiteral("%1/%2").arg(spared).arg(decoys).toStdString());
}
