/*
 * Checks text recognition from both ends: real pages drawn with known text are read by the default
 * recognizer, and a fake recognizer shows what the service asks for and how it joins the answer.
 * Input without a picture must be refused before recognition starts. The progress value shown
 * during a run is tested by itself, with its page number and its localized line.
 */
#include "Features/Documents/OCRService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Lines of print on a white page, one under another.
QImage printedLines(const QList<std::pair<QString, QString>>& lines)
{
    // Leaves 100 pixels per line plus 120 spare. Two lines give a height of 320 with baselines at
    // 90 and 190, so the last line stays clear of the bottom edge.
    QImage image(1000, 120 + 100 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 20));
    int y = 90;
    for (const auto& [text, family] : lines) {
        QFont font(family);
        // A size in pixels keeps the print equally large whatever the screen resolution.
        font.setPixelSize(42);
        painter.setFont(font);
        painter.drawText(QPoint(60, y), text);
        y += 100;
    }
    return image;
}

// Ignores the picture, counts the calls and keeps the last request. The overridden method is
// const, so the members it changes are mutable.
class CountingRecognizer : public TextRecognizer {
public:
    QList<RecognizedTextLine> recognize(const QImage&, const TextRecognitionRequest& request,
                                        const CancellationToken&) const override
    {
        ++calls;
        lastRequest = request;
        // Two separate lines without a line feed, so any line feed in the result was put there by
        // the service.
        return {{QStringLiteral("first"), {}, 1}, {QStringLiteral("second"), {}, 1}};
    }
    mutable std::atomic_int calls = 0;
    mutable TextRecognitionRequest lastRequest;
};

} // namespace

TEST(OCRServiceTest, ReadsPrintedPagesAsLinesJoinedByLineFeeds)
{
    const QString latin = QStringLiteral("DejaVu Sans");
    const QString han = QStringLiteral("Noto Sans CJK SC");
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A blank page is a valid input with empty text, not an error. The mixed page has one line in
    // each script, each drawn with a font named for it.
    const struct {
        const char* name;
        QImage image;
        QString text;
    } cases[] = {
        {"blank page", blank, QString()},
        {"A above B", printedLines({{QStringLiteral("ALPHA"), latin}, {QStringLiteral("BRAVO"), latin}}),
         QStringLiteral("ALPHA\nBRAVO")},
        {"Chinese and English",
         printedLines({{QStringLiteral("Delivery note 4711"), latin}, {QStringLiteral("电子发票订单"), han}}),
         QStringLiteral("Delivery note 4711\n电子发票订单")},
    };
    const OCRService service;
    for (const auto& c : cases)
        EXPECT_EQ(service.recognize(c.image), c.text) << c.name;
}

TEST(OCRServiceTest, ANullPictureIsUnreadableWithoutReachingTheRecognizer)
{
    const CountingRecognizer recognizer;
    const OCRService service(recognizer);
    try {
        service.recognize(QImage());
        // Reached when nothing was thrown; FAIL also leaves the test. An exception of another type
        // passes the handler and is reported by the test framework.
        FAIL() << "a null picture was read";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error, ProcessingError::unreadableFile(QStringLiteral("image")));
    }
    // Must come before the readable page below, which raises the count.
    EXPECT_EQ(recognizer.calls, 0);

    QImage page(20, 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    EXPECT_EQ(service.recognize(page), QStringLiteral("first\nsecond"));
    EXPECT_EQ(recognizer.lastRequest.level, TextRecognitionRequest::Level::accurate);
    // The order of the languages is part of the check: Chinese first, then English.
    EXPECT_EQ(recognizer.lastRequest.languages, (QStringList{QStringLiteral("zh-Hans"), QStringLiteral("en-US")}));
}

TEST(OCRServiceTest, ProgressNamesThePageBeingReadNeverPastTheTotal)
{
    const struct {
        // The page shown is one past the pages done, capped at the total: 2 of 3 done shows page
        // 3, 3 of 3 stays at 3 and does not become 4, and an empty job shows 0.
        int done, total, shownPage;
    } cases[] = {{0, 3, 1}, {2, 3, 3}, {3, 3, 3}, {0, 0, 0}, {0, 1, 1}};
    for (const auto& c : cases) {
        const OCRProgress progress{c.done, c.total};
        EXPECT_EQ(progress.currentPageNumber(), c.shownPage) << c.done << "/" << c.total;
        EXPECT_EQ(progress.description(),
                  AppLocalization::format(QStringLiteral("ocr.progress.format"), {c.shownPage, c.total}));
    }
    // The placeholders are filled in order: page 2 of 3.
    const QString line = OCRProgress{1, 3}.description();
    EXPECT_LT(line.indexOf(QLatin1Char('2')), line.indexOf(QLatin1Char('3'))) << line.toStdString();
}
