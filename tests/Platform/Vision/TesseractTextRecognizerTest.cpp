/*
 * Renders known text onto white pages with QPainter, reads it back through the shared Tesseract
 * recogniser and compares text, boxes and confidences. The first test covers the static helpers
 * that map language tags and join Han characters; the others go through the TextRecognizer
 * interface. Word boxes, line boxes and page turns are checked in normalised coordinates with a
 * top-left origin. The last tests cover two threads reading at once, cancellation before and
 * during a read, and language data that cannot be found.
 */
#include "Platform/Vision/TesseractTextRecognizer.h"
#include "Support/LanguageDataOverride.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace TesseractTextRecognizerTestCases {

// Hands out the shared instance by its interface type, so the tests and the threads they start all
// use one recogniser.
const TextRecognizer& recognizer()
{
    return TesseractTextRecognizer::shared();
}

// Lines of print on a white page, one under another, each in its own font family.
QImage page(const QList<std::pair<QString, QString>>& lines, QSize size = QSize(900, 120 + 90 * 3), int pixelSize = 40)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 20));
    // drawText takes this as the baseline, not the top of the text. With the default size of 40,
    // three lines have baselines at 90, 170 and 250 on a page 390 pixels high; callers with more
    // lines must pass a taller size.
    int y = 90;
    for (const auto& [text, family] : lines) {
        QFont font(family);
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.drawText(QPoint(50, y), text);
        y += pixelSize * 2;
    }
    return image;
}

// Qt silently substitutes another font when a family is not installed, so the print, and with it
// the recognised text, depends on both being present.
const QString latin = QStringLiteral("DejaVu Sans");
const QString han = QStringLiteral("Noto Sans CJK SC");

TEST(TesseractTextRecognizerTest, LanguageTagsAndHanJoining)
{
    // A null name means that the tag must give no language. Case and the underscore in "EN_gb"
    // make no difference, while a bare "zh" names neither script nor region and is refused.
    const struct {
        const char* tag;
        const char* name;
    } languages[] = {{"zh-Hans", "chi_sim"}, {"zh-CN", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"zh-TW", "chi_tra"},
                     {"en", "eng"},          {"en-US", "eng"},     {"EN_gb", "eng"},       {"fr", nullptr},
                     {"zh", nullptr},        {"", nullptr}};
    for (const auto& c : languages) {
        const std::optional<QString> name = TesseractTextRecognizer::tesseractLanguage(QString::fromLatin1(c.tag));
        if (c.name) {
            // An empty optional compares unequal to any string, so a missing mapping fails here
            // without being dereferenced.
            EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.tag;
        } else {
            EXPECT_FALSE(name.has_value()) << c.tag;
        }
    }

    // Only blanks with a Han character on both sides go. In the second case the two spaces between
    // Han characters vanish, but the tab before the digits stays. The fourth case uses characters
    // stored as surrogate pairs, so looking at single QChars would not recognise them as Han.
    const struct {
        QString in;
        QString out;
    } joins[] = {
        {QStringLiteral("电 子 发 票"), QStringLiteral("电子发票")},
        {QStringLiteral("订单  号\t1234"), QStringLiteral("订单号\t1234")},
        {QStringLiteral("Total 金额 88"), QStringLiteral("Total 金额 88")},
        {QStringLiteral("𠀋 𠀋"), QStringLiteral("𠀋𠀋")}, // beyond the basic plane
        {QStringLiteral("a b"), QStringLiteral("a b")},
        {QString(), QString()},
    };
    for (const auto& c : joins)
        EXPECT_EQ(TesseractTextRecognizer::joiningHanCharacters(c.in), c.out) << c.in.toStdString();
}

TEST(TesseractTextRecognizerTest, AChineseAndEnglishPageReadsBackInLineOrder)
{
    const QImage picture = page({{QStringLiteral("Invoice number 2024"), latin},
                                 {QStringLiteral("电子发票订单"), han},
                                 {QStringLiteral("Total amount 88"), latin}});
    for (const TextRecognitionRequest::Level level :
         {TextRecognitionRequest::Level::accurate, TextRecognitionRequest::Level::fast}) {
        TextRecognitionRequest request;
        request.level = level;
        const QList<RecognizedTextLine> lines = recognizer().recognize(picture, request);
        ASSERT_EQ(lines.size(), 3) << int(level);
        EXPECT_EQ(lines[0].text, QStringLiteral("Invoice number 2024"));
        EXPECT_EQ(lines[1].text, QStringLiteral("电子发票订单"));
        EXPECT_EQ(lines[2].text, QStringLiteral("Total amount 88"));
        // Starts below any normalised coordinate, so the first line passes the comparison and each
        // later one must start lower on the page than the one before.
        double previousTop = -1;
        for (const RecognizedTextLine& line : lines) {
            EXPECT_GT(line.boundingBox.top(), previousTop) << "top-left origin, lines top to bottom";
            previousTop = line.boundingBox.top();
            // The print starts 50 pixels into a page 900 wide, about 0.056, so these bounds allow
            // the box to begin between pixels 27 and 81.
            EXPECT_GT(line.boundingBox.left(), 0.03);
            EXPECT_LT(line.boundingBox.left(), 0.09);
            EXPECT_GT(line.confidence, 0.5);
            EXPECT_LE(line.confidence, 1.0);
            // Its words spell the line.
            QStringList words;
            for (const RecognizedWord& word : line.words)
                words << word.text;
            // Words joined by blanks would split a Han line that was read as several words, so the
            // blanks between Han characters are removed before comparing with the line.
            EXPECT_EQ(TesseractTextRecognizer::joiningHanCharacters(words.join(QLatin1Char(' '))), line.text);
        }
        // Latin words stand left to right inside their line's box (Tesseract's boxes of Han words
        // are rougher: the first may span the line).
        for (const int latinLine : {0, 2}) {
            double previousRight = -1;
            for (const RecognizedWord& word : lines[latinLine].words) {
                // The margin of 1e-9 only absorbs floating-point rounding where a word's edge
                // coincides with its line's edge.
                EXPECT_TRUE(lines[latinLine].boundingBox.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(word.boundingBox))
                    << word.text.toStdString();
                EXPECT_GT(word.boundingBox.left(), previousRight) << word.text.toStdString();
                previousRight = word.boundingBox.right();
            }
        }
        EXPECT_EQ(lines[2].words.size(), 3);
    }
    // Nothing to read: no lines; no picture: no lines.
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(recognizer().recognize(blank, {}).isEmpty());
    EXPECT_TRUE(recognizer().recognize(QImage(), {}).isEmpty());
}

// Edits that turn `read` into `truth`, over the length of the truth (blanks not counted).
double characterErrorRate(const QString& read, const QString& truth)
{
    // Dropping white space first means that line breaks and lost or added blanks cost nothing;
    // only the characters themselves are compared.
    const auto bare = [](const QString& text) {
        QString kept;
        for (const QChar c : text)
            if (!c.isSpace())
                kept += c;
        return kept;
    };
    // This is the Levenshtein distance kept in two rows: previous[j] holds the edits between the
    // characters of `a` handled so far and the first j of `b`. Reading "Helo" for "Hello" takes
    // one edit over five characters, 0.2.
    const QString a = bare(read), b = bare(truth);
    QList<int> previous(b.size() + 1), current(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        current[0] = i;
        // The three choices are to drop a character of `a`, to insert one of `b`, or to pair the
        // two, which is free when they are equal.
        for (int j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        // After the swap the finished row is in `previous`, which is why the result is read from
        // there. With an empty `a` the loop never runs and the starting row gives the length of
        // `b`, a rate of 1.
        std::swap(previous, current);
    }
    // The divisor is at least 1, so an empty truth does not divide by zero.
    return double(previous[b.size()]) / std::max<qsizetype>(1, b.size());
}

QString joinedText(const QList<RecognizedTextLine>& lines)
{
    QStringList texts;
    for (const RecognizedTextLine& line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

TEST(TesseractTextRecognizerTest, APageTurnedByQuarterTurnsIsReadUprightWithBoxesOnThePictureAsGiven)
{
    const QList<std::pair<QString, QString>> englishLines = {
        {QStringLiteral("The delivery arrived on the morning of May 6."), latin},
        {QStringLiteral("Please check the parcel for damage before signing."), latin},
        {QStringLiteral("Returns are accepted within thirty days of purchase."), latin},
        {QStringLiteral("Keep this receipt together with the original box."), latin},
        {QStringLiteral("Questions about the order go to the service desk."), latin},
        {QStringLiteral("Thank you for shopping with us again this year."), latin},
    };
    const QList<std::pair<QString, QString>> chineseLines = {
        {QStringLiteral("扫描的页面可能被倒过来拍摄"), han},     {QStringLiteral("方向检测先找出文字的朝向"), han},
        {QStringLiteral("然后把页面转正再识别文字"), han},       {QStringLiteral("这一页全部是简体中文的句子"), han},
        {QStringLiteral("用来测试识别器对旋转页面的处理"), han}, {QStringLiteral("每一行的内容都不相同"), han},
    };
    // The Chinese page has 75 characters, so a limit of 0.05 allows three wrong ones (0.04) but
    // not four (0.053).
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> lines;
        double maximumError;
    } pages[] = {{"English", englishLines, 0.02}, {"Chinese", chineseLines, 0.05}};
    for (const auto& p : pages) {
        const QImage upright = page(p.lines, QSize(1300, 120 + 80 * int(p.lines.size())));
        QStringList truthLines;
        for (const auto& line : p.lines)
            truthLines << line.first;
        const QString truth = truthLines.join(QLatin1Char('\n'));
        QRectF uprightFirstLine;
        for (int turn = 0; turn < 4; ++turn) {
            SCOPED_TRACE(std::string(p.name) + " turned " + std::to_string(turn * 90));
            // A positive angle turns clockwise because y points down. Odd turns swap the sides:
            // 1300 by 600 becomes 600 by 1300.
            const QImage turned = upright.transformed(QTransform().rotate(90.0 * turn));
            const RecognizedPage read = recognizer().recognizePage(turned, {});
            // The result counts the clockwise quarter turns that bring the page upright: a page
            // turned once needs three more, and an upright one needs none.
            EXPECT_EQ(read.quarterTurns, (4 - turn) % 4);
            EXPECT_LE(characterErrorRate(joinedText(read.lines), truth), p.maximumError)
                << joinedText(read.lines).toStdString();
            // The first line's box lies on the picture as given: where the upright one went with the turn.
            ASSERT_FALSE(read.lines.isEmpty());
            // The unturned pass has to come first, since the later passes derive their expected
            // boxes from its first line.
            if (turn == 0)
                uprightFirstLine = read.lines.first().boundingBox;
            // Turns the box about the centre of the unit square; the transform added last is
            // applied first. For one quarter turn the point (0.1, 0.2) goes to (0.8, 0.1).
            // Normalised coordinates need no correction for the swapped sides.
            const QRectF expected =
                QTransform().translate(0.5, 0.5).rotate(90.0 * turn).translate(-0.5, -0.5).mapRect(uprightFirstLine);
            const QRectF box = read.lines.first().boundingBox;
            EXPECT_NEAR(box.center().x(), expected.center().x(), 0.02);
            EXPECT_NEAR(box.center().y(), expected.center().y(), 0.02);
            EXPECT_NEAR(box.width(), expected.width(), 0.03);
            EXPECT_NEAR(box.height(), expected.height(), 0.03);
        }
    }

    // One short word is too little text to tell the way up: read as it stands, and said so.
    const RecognizedPage word = recognizer().recognizePage(page({{QStringLiteral("Hello"), latin}}), {});
    EXPECT_FALSE(word.quarterTurns);
    EXPECT_EQ(joinedText(word.lines), QStringLiteral("Hello"));
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(recognizer().recognizePage(blank, {}).lines.isEmpty());
}

TEST(TesseractTextRecognizerTest, TwoThreadsRecogniseAtOnce)
{
    const QImage picture = page({{QStringLiteral("Parcel tracking 5521"), latin}, {QStringLiteral("快递单号"), han}});
    // Holds both threads until each has arrived, so that their recognitions overlap instead of
    // running one after the other.
    std::latch start(2);
    QList<RecognizedTextLine> results[2];
    const auto run = [&](int i) {
        start.arrive_and_wait();
        // Each thread writes only its own slot, and the slots are read after both joins, so no
        // lock is needed.
        results[i] = recognizer().recognize(picture, {});
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    ASSERT_EQ(results[0].size(), 2);
    ASSERT_EQ(results[1].size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[0][i].text, results[1][i].text);
        EXPECT_EQ(results[0][i].boundingBox, results[1][i].boundingBox);
    }
    EXPECT_EQ(results[0][1].text, QStringLiteral("快递单号"));
}

TEST(TesseractTextRecognizerTest, CancellingEndsTheRecognitionAsCancelled)
{
    // Already cancelled: nothing is read.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(recognizer().recognize(page({{QStringLiteral("Hello"), latin}}), {}, cancelled), OperationCancelled);

    // Cancelled while a long page is being read: the recogniser stops at its next word.
    QList<std::pair<QString, QString>> lines;
    for (int i = 0; i < 40; ++i)
        lines.append({QStringLiteral("Line %1 of the quarterly report for the customer account").arg(i), latin});
    const QImage longPage = page(lines, QSize(1700, 120 + 60 * 40), 30);
    CancellationToken token;
    // Set by the worker and polled by the test's thread, so it has to be atomic.
    std::atomic_bool started = false;
    std::atomic_bool endedCancelled = false;
    std::thread worker([&] {
        // This thread's engine is set up first, so the cancel meets the page itself.
        recognizer().recognize(page({{QStringLiteral("Ready"), latin}}), {});
        started = true;
        try {
            recognizer().recognize(longPage, {}, token);
        } catch (const OperationCancelled&) {
            endedCancelled = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    // The page takes seconds to read; a short head start lets the recogniser get into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The page must still be in progress now. Had it been finished within the 300 milliseconds,
    // recognize would have returned normally and endedCancelled would have stayed false.
    token.cancel();
    // The worker uses the page, the token and the flags by reference, so it must end before they
    // go out of scope and before the result is checked.
    worker.join();
    EXPECT_TRUE(endedCancelled);
}

TEST(TesseractTextRecognizerTest, MissingLanguageDataIsAClearFailureLoggedOnce)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QImage picture = page({{QStringLiteral("Hello"), latin}});
    int failures = 0;
    {
        // Declared after the temporary directory and in its own block, so the override ends while
        // the directory still exists and before the language checks below.
        const LanguageDataOverride override(empty.path());
        const auto attempt = [&] {
            try {
                recognizer().recognize(picture, {});
            } catch (const TextRecognitionUnavailable& error) {
                // Counts a failure only if its message names the languages that were wanted, as
                // Tesseract's own combined name.
                if (QString::fromUtf8(error.what()).contains(QStringLiteral("chi_sim+eng")))
                    ++failures;
            }
        };
        // Each attempt gets a fresh thread, which has no engine from earlier tests to fall back
        // on. The first is joined before the second starts, so the plain int counter is never
        // shared at the same time.
        std::thread first(attempt);
        first.join();
        std::thread second(attempt);
        second.join();
        // Both attempts must throw, as the count of 2 below confirms, yet the warning is logged
        // once.
        EXPECT_EQ(LanguageDataOverride::unavailableWarnings(), 1);
    }
    EXPECT_EQ(failures, 2);
    TextRecognitionRequest french;
    french.languages = {QStringLiteral("fr")};
    // The override is over here, so this failure comes from the request: "fr" has no Tesseract
    // name. An empty list is refused in the same way and does not fall back to default languages.
    EXPECT_THROW(recognizer().recognize(picture, french), TextRecognitionUnavailable);
    french.languages.clear();
    EXPECT_THROW(recognizer().recognize(picture, french), TextRecognitionUnavailable);
}

} // namespace TesseractTextRecognizerTestCases
