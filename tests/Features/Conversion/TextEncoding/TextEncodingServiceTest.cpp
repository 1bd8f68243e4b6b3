/*
 * Checks the encoding service mostly against bytes that iconv made from known text. The head of a
 * file is judged, sample cards and a preview are read from it, and whole files are converted and
 * compared byte for byte. Inputs and outputs sit in two temporary folders, so a listing of the
 * second shows just what conversions left there. Many tables expect either a supported encoding or
 * none and the name of a foreign one. The last test calls ReadingPlausibility directly and needs
 * no files.
 */
#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"
#include "Features/Conversion/TextEncoding/IconvTestText.h"
#include "Features/Conversion/TextEncoding/ReadingPlausibility.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class TextEncodingServiceTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Hidden files count too, so a test that expects an empty list also covers temporary files
    // with a dot name.
    QStringList outputs() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }
    // Makes a new service per call. The calls share nothing but the output folder.
    TextEncodingService service() const { return TextEncodingService(FileExportService(m_out.path())); }
    // A file that cannot be opened reads as empty, the same as a file without bytes. A test that
    // expects empty output therefore needs the output count as well.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

const QString kSimplified = QStringLiteral("这是一个简单的中文测试文件，用来检查编码转换是否正确。第二句话在这里。\n");
const QString kTraditional = QStringLiteral("這是一個繁體中文測試檔案，用來檢查編碼轉換是否正確。第二句話在這裡。\n");
// Texts whose bytes also read as GB 18030 Chinese, without private-use characters: the
// cases where the first likely-valid card would be the wrong one.
const QString kUtf8AlsoGb = QStringLiteral("加传红同向高打照世权响农样十采他");
// Thirty-one characters without a line break. Unlike kTraditional, its Big5 bytes give GB 18030 no
// private-use characters, so both cards earn a badge and the choice between them is put to the
// test.
const QString kBig5AlsoGb = QStringLiteral("這是繁體測試檔檢查編碼轉換確第話裡國家電腦資間問題開發學習經濟");
const QString kJapanese = QStringLiteral("これは日本語のテキストです。漢字とかなを含む文章で、変換を確かめます。\n");

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

// Keeps the order of the samples, which the card order check relies on.
QList<SupportedEncoding> encodingsOf(const QList<EncodingSample>& samples, bool onlyLikely)
{
    QList<SupportedEncoding> list;
    for (const EncodingSample& sample : samples)
        if (!onlyLikely || sample.isLikelyValid)
            list << sample.encoding;
    return list;
}

} // namespace

TEST_F(TextEncodingServiceTest, SamplesBadgesAndPreselection)
{
    using E = SupportedEncoding;
    // hasUtf8Card tells whether the bytes decode as UTF-8 at all. mustBeLikely lists badges that
    // have to be there without ruling out others; mustNotBeLikely names cards that must be shown
    // but without a badge.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool hasUtf8Card;
        QList<E> mustBeLikely;
        std::optional<E> preselected;
        QList<E> mustNotBeLikely = {}; // none: the whole file decides
    };
    // The marks are given with their length and put in front by hand, because iconv writes none
    // for the charset names that state a byte order.
    const QByteArray bomLE("\xFF\xFE", 2);
    const QByteArray bomBE("\xFE\xFF", 2);
    const std::vector<Case> cases{
        {"UTF-8 Chinese, which also reads as GB 18030",
         repeated(kUtf8AlsoGb, 60).toUtf8(),
         true,
         {E::Utf8, E::Gb18030},
         E::Utf8},
        {"GB 18030", iconvEncode(repeated(kSimplified, 30), "GB18030"), false, {E::Gb18030}, E::Gb18030},
        {"Big5", iconvEncode(repeated(kBig5AlsoGb, 60), "BIG5"), false, {E::Big5, E::Gb18030}, E::Big5},
        {"Big5 whose GB 18030 reading holds private-use characters",
         iconvEncode(repeated(kTraditional, 30), "BIG5"),
         false,
         {E::Big5},
         E::Big5,
         {E::Gb18030}},
        {"Shift-JIS", iconvEncode(repeated(kJapanese, 30), "SHIFT_JIS"), false, {E::ShiftJIS}, E::ShiftJIS},
        {"ASCII", QByteArray("plain ASCII text\nsecond line\n"), true, {}, E::Utf8},
        {"UTF-16 LE with mark",
         bomLE + iconvEncode(QStringLiteral("ASCII in UTF-16\n"), "UTF-16LE"),
         false,
         {},
         E::Utf16LE},
        {"UTF-16 BE with mark", bomBE + iconvEncode(kSimplified, "UTF-16BE"), false, {}, E::Utf16BE},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF", 3) + QByteArray("abc"), true, {}, E::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = write(QStringLiteral("sample.txt"), c.bytes);
        const QList<EncodingSample> samples = service().generateSamples(path);
        // Cards keep their order; the Korean and UTF-16 readings are never cards.
        QList<E> order = encodingsOf(samples, false);
        // Starts from the full order and drops what is not shown. Equality then proves two things:
        // the cards follow that order, and no card lies outside it.
        QList<E> expectedOrder = SupportedEncodings::sampleOrder();
        expectedOrder.removeIf([&](E e) { return !order.contains(e); });
        EXPECT_EQ(order, expectedOrder);
        EXPECT_EQ(order.contains(E::Utf8), c.hasUtf8Card);
        for (const EncodingSample& sample : samples) {
            // The limit counts characters while size() counts UTF-16 units, and a character beyond
            // U+FFFF takes two of them.
            EXPECT_LE(sample.sampleText.size(), 2 * TextEncodingService::kSampleLength);
            EXPECT_FALSE(sample.sampleText.contains(u'\n'));
            EXPECT_FALSE(sample.sampleText.contains(QChar(0xFEFF))) << "a byte-order mark is never text";
        }
        for (E likely : c.mustBeLikely)
            EXPECT_TRUE(encodingsOf(samples, true).contains(likely));
        for (E unlikely : c.mustNotBeLikely) {
            EXPECT_TRUE(order.contains(unlikely));
            EXPECT_FALSE(encodingsOf(samples, true).contains(unlikely));
        }
        // The head is passed next to the samples because the answer may be an encoding that has no
        // card: the rows with a UTF-16 mark expect UTF-16.
        EXPECT_EQ(TextEncodingService::preselect(samples, TextEncodingService::readHead(path)), c.preselected);
    }
}

// One character that does not belong is enough to refuse a text with good ideographs in it.
TEST_F(TextEncodingServiceTest, SamplesFromGB18030MojibakeWithPrivateUseCharactersAreNotLikely)
{
    // U+E000 is what GB 18030 makes of the bytes AA A1, which Big5 and user-defined text use.
    EXPECT_FALSE(TextEncodingService::looksLikeChinese(u"中文\uE000"));
    // The counterpart to the refusals: ideographs alone pass. Kana alone, in the last line, does
    // not count as Chinese.
    EXPECT_TRUE(TextEncodingService::looksLikeChinese(u"中文和更多"));
    EXPECT_FALSE(TextEncodingService::looksLikeChinese(u"中文???"));
    EXPECT_FALSE(TextEncodingService::looksLikeChinese(u"中文\uFFFD"));
    EXPECT_FALSE(TextEncodingService::looksLikeChinese(u"かな"));
}

// The English first line has 57 characters, so a card shows ASCII alone and the answer has to come
// from bytes further on.
TEST_F(TextEncodingServiceTest, FilesThatStartInEnglishAreReadInTheirOwnEncoding)
{
    using E = SupportedEncoding;
    // A first line longer than a card's 40 characters, then the text of the encoding.
    const QString english = QStringLiteral("This first line is English, as many exported files begin.\n");
    // EUC-KR, like UTF-16, is not among the cards, so those rows pass only if preselect finds them
    // from the head.
    const QString korean = QStringLiteral("이것은 한국어 텍스트입니다. 인코딩 변환을 확인하기 위한 문장입니다.\n");
    // Accented letters in a Western text, each a single byte from 0xC0 up in Windows-1252.
    const QString latin = QStringLiteral("Café crème brûlée, naïve façade, Straße.\n");
    const struct {
        const char* name;
        QByteArray bytes;
        E expected;
    } cases[] = {
        {"Big5", iconvEncode(english + repeated(kTraditional, 20), "BIG5"), E::Big5},
        {"Shift-JIS", iconvEncode(english + repeated(kJapanese, 20), "SHIFT_JIS"), E::ShiftJIS},
        {"EUC-KR", iconvEncode(english + repeated(korean, 20), "EUC-KR"), E::EucKR},
        {"GB 18030", iconvEncode(english + repeated(kSimplified, 20), "GB18030"), E::Gb18030},
        {"UTF-16 LE without a mark", iconvEncode(english + repeated(kSimplified, 20), "UTF-16LE"), E::Utf16LE},
        {"UTF-16 BE without a mark", iconvEncode(english + repeated(kSimplified, 20), "UTF-16BE"), E::Utf16BE},
        {"Windows-1252", iconvEncode(english + repeated(latin, 20), "WINDOWS-1252"), E::Windows1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = write(QStringLiteral("english-first.txt"), c.bytes);
        const QList<EncodingSample> samples = service().generateSamples(path);
        EXPECT_EQ(TextEncodingService::preselect(samples, TextEncodingService::readHead(path)), c.expected);
        // The preview shows the file's own characters, not only its English first line.
        const QString preview = TextEncodingService::readPreview(path, c.expected, 1000);
        // Asks for one character outside ASCII, which an English line alone could not give.
        EXPECT_TRUE(std::any_of(preview.begin(), preview.end(), [](QChar ch) { return ch.unicode() >= 0x80; }));
    }
    // The badge reads the whole sample window, so an English first line does not hide it.
    const QString gb = write(QStringLiteral("gb.txt"), iconvEncode(english + repeated(kSimplified, 20), "GB18030"));
    EXPECT_TRUE(encodingsOf(service().generateSamples(gb), true).contains(E::Gb18030));
    // Here the first Chinese character lies within the preview's window, so the preview starts at
    // the top of the file and leaves nothing out.
    EXPECT_TRUE(TextEncodingService::readPreview(gb, E::Gb18030, 1000).startsWith(english));
}

TEST_F(TextEncodingServiceTest, PreviewReachesTheFirstOtherCharacterBeyondItsWindow)
{
    // The line is 50 bytes long, so 400 copies make 20,000 bytes, more than the window of 16,384.
    // The first Chinese character stands at offset 20,000.
    const QByteArray english = QByteArray("An English line that fills the start of the file.\n").repeated(400);
    ASSERT_GT(english.size(), TextEncodingService::kPreviewWindow);
    const QString path = write(QStringLiteral("late.txt"), english + kSimplified.toUtf8());
    // The preview skips ahead to the line with the first character outside ASCII, and the "…" line
    // stands for the text passed over.
    EXPECT_EQ(TextEncodingService::readPreview(path, SupportedEncoding::Utf8, 1000),
              QStringLiteral("…\n") + kSimplified);
    // With no such character in the file there is nothing to skip to, so the preview falls back to
    // the beginning.
    const QString ascii = write(QStringLiteral("ascii.txt"), english);
    EXPECT_EQ(TextEncodingService::readPreview(ascii, SupportedEncoding::Utf8, 20),
              QString::fromLatin1(english.left(20)));
}

TEST_F(TextEncodingServiceTest, BinaryAndDamagedFilesAreToldApart)
{
    // Leaves out NUL on purpose: a test for NUL bytes alone would take this for text.
    QByteArray noNul(8192, Qt::Uninitialized);
    // A fixed seed gives the same bytes in each run. The multiplication overflows by design, and
    // unsigned arithmetic wraps around.
    quint32 seed = 12345;
    for (char& c : noNul) {
        seed = seed * 1103515245u + 12345u;
        c = char(1 + (seed >> 16) % 255); // every byte value but NUL
    }
    QByteArray damaged = repeated(kSimplified, 40).toUtf8();
    const QByteArray firstLines = QByteArray("line one\nline two\n");
    damaged.prepend(firstLines);
    const qsizetype firstBad = firstLines.size() + 3 * 7;
    // Puts bad bytes at offsets 39, 339, 639, 939 and 1239. Five in 4,258 bytes is damage to a
    // text, not a sign of binary data.
    for (int k = 0; k < 5; ++k)
        damaged[firstBad + k * 300] = '\xFF';
    // Makes sure the damage is real for the strict decoder before the verdict is tested.
    ASSERT_FALSE(StrictTextDecoder::decodeAll(SupportedEncoding::Utf8, damaged));

    // In the first row the literal is split after \x02 because the b of "binary" is a hex digit
    // and would be taken into the escape. Its 19 bytes are 9 + 3 + 6 + 1, the last NUL included.
    const struct {
        const char* name;
        QByteArray bytes;
        bool isText;
        std::optional<SupportedEncoding> encoding;
        std::optional<TextDecodingFault> fault;
    } cases[] = {
        {"NUL bytes",
         QByteArray("%PDF-1.7\n\x00\x01\x02"
                    "binary\x00",
                    19),
         false,
         {},
         {}},
        {"random bytes without NUL", noNul, false, {}, {}},
        {"UTF-8 with five invalid bytes", damaged, true, SupportedEncoding::Utf8, TextDecodingFault{firstBad, 3}},
        {"plain text", QByteArray("just\ttext\r\n"), true, SupportedEncoding::Utf8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three parts of the verdict go together: bytes that are no text have neither an
        // encoding nor a fault, while a damaged text has both.
        const TextHeadVerdict verdict = TextEncodingService::inspectHead(c.bytes, false);
        EXPECT_EQ(verdict.isText, c.isText);
        EXPECT_EQ(verdict.encoding, c.encoding);
        EXPECT_EQ(verdict.fault, c.fault);
    }

    // Converting says where the file stops being valid.
    const QString path = write(QStringLiteral("damaged.txt"), damaged);
    try {
        service().convert(path, SupportedEncoding::Utf8, SupportedEncoding::Gb18030);
        ADD_FAILURE() << "converted";
    } catch (const TextDecodingFailed& e) {
        // The exception carries the same offset and line as the head's verdict, so the two ways of
        // finding the fault must count alike.
        EXPECT_EQ(e.fault(), (TextDecodingFault{firstBad, 3}));
        EXPECT_EQ(e.filePath(), path);
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(TextEncodingServiceTest, WindowsCutInsideACharacterStillReadAndPreview)
{
    // Three-byte characters: neither 2,048 nor 16,384 is a boundary.
    const QString text(20000, QChar(0x4E2D));
    // U+4E2D is E4 B8 AD in UTF-8, so the file has 60,000 bytes and is longer than both windows.
    const QByteArray bytes = text.toUtf8();
    // Guards the test's own premise. 2,048 leaves a remainder of 2 and 16,384 one of 1, so both
    // windows end inside a character; other window sizes could make the test pass without testing
    // the cut.
    ASSERT_NE(TextEncodingService::kSampleWindow % 3, 0);
    ASSERT_NE(TextEncodingService::kPreviewWindow % 3, 0);
    const QString path = write(QStringLiteral("long.txt"), bytes);

    const QList<EncodingSample> samples = service().generateSamples(path);
    ASSERT_TRUE(encodingsOf(samples, true).contains(SupportedEncoding::Utf8));
    EXPECT_EQ(TextEncodingService::preselect(samples, TextEncodingService::readHead(path)), SupportedEncoding::Utf8);
    EXPECT_EQ(TextEncodingService::readPreview(path, SupportedEncoding::Utf8, 1000), text.left(1000));
    EXPECT_EQ(TextEncodingService::detectFileEncoding(path), SupportedEncoding::Utf8);

    // A file that really ends inside a character is not valid UTF-8.
    const QString truncated = write(QStringLiteral("truncated.txt"), bytes.left(100));
    // 100 bytes are 33 characters and one byte over. The window is not full here, so the stray
    // byte is the file's real end and not a cut to be forgiven.
    EXPECT_FALSE(encodingsOf(service().generateSamples(truncated), false).contains(SupportedEncoding::Utf8));
    EXPECT_THROW(TextEncodingService::readPreview(truncated, SupportedEncoding::Utf8, 1000), ProcessingError);
}

TEST_F(TextEncodingServiceTest, PreviewCountsCharactersAndDropsTheByteOrderMark)
{
    // "e" with a combining accent is one character; the family emoji is one character.
    const QString text = QStringLiteral("e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467xyz");
    // The three bytes in front must show up neither in the text nor in the count of characters.
    const QString path = write(QStringLiteral("marks.txt"), QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8());
    // The three characters are the accented e with 2 units, the family with 8 and x with 1. That
    // is 11 of the 13 units, so y and z are left off.
    EXPECT_EQ(TextEncodingService::readPreview(path, SupportedEncoding::Utf8, 3), text.left(text.size() - 2));
    EXPECT_EQ(TextEncodingService::readPreview(path, SupportedEncoding::Utf8, 1000), text);
    const QString gb = write(QStringLiteral("gb.txt"), iconvEncode(kSimplified, "GB18030"));
    // The preview throws instead of showing replacement characters when the chosen encoding cannot
    // read the bytes.
    EXPECT_THROW(TextEncodingService::readPreview(gb, SupportedEncoding::Utf8, 1000), ProcessingError);
    EXPECT_EQ(TextEncodingService::readPreview(gb, SupportedEncoding::Gb18030, 1000), kSimplified);
}

TEST_F(TextEncodingServiceTest, DetectsWholeFiles)
{
    using E = SupportedEncoding;
    // Empty and plain ASCII input have nothing that decides, and UTF-8 is the answer for both.
    const std::vector<std::pair<QByteArray, E>> cases{
        {QByteArray(), E::Utf8},
        {QByteArray("plain"), E::Utf8},
        {kSimplified.toUtf8(), E::Utf8},
        {iconvEncode(kSimplified, "GB18030"), E::Gb18030},
        {QByteArray("\xFF\xFE", 2) + iconvEncode(kSimplified, "UTF-16LE"), E::Utf16LE},
        // 0x80 0xFF: invalid in every multi-byte encoding, so the Western reading is left.
        {QByteArray("caf\xE9 \x80\xFF", 7), E::Windows1252},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(TextEncodingService::detectEncoding(bytes), expected) << bytes.toHex().left(40).constData();
        // Runs the same bytes through the file version, which must agree with the version that
        // takes them from memory.
        EXPECT_EQ(TextEncodingService::detectFileEncoding(write(QStringLiteral("d.txt"), bytes)), expected);
    }
}

TEST_F(TextEncodingServiceTest, WordTypographyIsWesternNotKorean)
{
    // Curly quotes, dashes and an ellipsis are Windows-1252's bytes 0x80-0x9F; EUC-KR reads
    // them as C1 controls, which is no reading. Each text is paired with itself plus an "é"
    // (which EUC-KR cannot read), and both must come out the same.
    const QString paragraph = QStringLiteral(
        "The committee\u2019s report \u2014 published last week \u2014 found that \u201Cmost\u201D users "
        "never change the defaults\u2026 \u201CIt\u2019s the 80\u201390 rule,\u201D she said.\n");
    // Three lengths, because a detector has less to go on in a single short line than in forty
    // paragraphs.
    const QString texts[] = {QStringLiteral("He said \u201Cyes\u201D \u2013 ok.\n"), paragraph, paragraph.repeated(40)};
    for (const QString& text : texts) {
        for (const QString& variant : {text, text + QStringLiteral("Caf\u00E9.\n")}) {
            SCOPED_TRACE(variant.left(40).toStdString());
            const QByteArray bytes = iconvEncode(variant, "WINDOWS-1252");
            ASSERT_FALSE(bytes.isEmpty());
            EXPECT_EQ(TextEncodingService::detectEncoding(bytes), SupportedEncoding::Windows1252);
            const QString path = write(QStringLiteral("word.txt"), bytes);
            EXPECT_EQ(TextEncodingService::detectFileEncoding(path), SupportedEncoding::Windows1252);
            // The head is read once and used for the verdict, the comparison and preselect, so the
            // three judge the same bytes.
            const QByteArray head = TextEncodingService::readHead(path);
            const TextHeadVerdict verdict = TextEncodingService::inspectHead(head, false);
            EXPECT_NE(verdict.encoding, SupportedEncoding::EucKR);
            // Whatever the detector calls it (a neighbouring Western code page) reads it alike.
            if (!verdict.foreignCharset.isEmpty()) {
                EXPECT_FALSE(TextEncodingService::readsOtherwiseIn(head, false, verdict.foreignCharset,
                                                                   SupportedEncoding::Windows1252))
                    << verdict.foreignCharset.constData();
            }
            const QList<EncodingSample> samples = service().generateSamples(path);
            // preselect may have no answer, and then detection over the whole file decides.
            const SupportedEncoding chosen =
                TextEncodingService::preselect(samples, head).value_or(TextEncodingService::detectFileEncoding(path));
            EXPECT_EQ(chosen, SupportedEncoding::Windows1252);
            // Goes all the way to the written file, so a right guess with a wrong decoding would
            // still fail.
            const QString converted = QString::fromUtf8(read(service().convert(path, chosen, SupportedEncoding::Utf8)));
            EXPECT_EQ(converted, variant);
        }
    }
    // Korean stays Korean.
    const QString korean = QStringLiteral("이것은 한국어 텍스트입니다. 인코딩 변환을 확인하기 위한 문장입니다.\n");
    // The other side of the rule: real Korean must not be pushed over to Windows-1252.
    EXPECT_EQ(TextEncodingService::inspectHead(iconvEncode(korean.repeated(5), "EUC-KR"), false).encoding,
              SupportedEncoding::EucKR);
}

TEST_F(TextEncodingServiceTest, EncodingsTheConverterDoesNotReadAreNamed)
{
    const QString english = QStringLiteral("This first line is English, as many exported files begin.\n");
    const QString japanese = QStringLiteral("これは日本語のテキストです。漢字とかなを含む文章で、変換を確かめます。\n");
    const QString russian =
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. Русский текст.\n");
    // The charset name serves twice, as the one iconv encodes with and as the one the verdict must
    // report.
    const struct {
        const char* charset;
        QString text;
    } cases[] = {{"EUC-JP", english + japanese.repeated(20)}, {"KOI8-R", english + russian.repeated(20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const QByteArray bytes = iconvEncode(c.text, c.charset);
        ASSERT_FALSE(bytes.isEmpty());
        const TextHeadVerdict verdict = TextEncodingService::inspectHead(bytes, false);
        // No encoding together with a foreign name is how the verdict says that the text is known
        // but cannot be read here.
        EXPECT_FALSE(verdict.encoding);
        EXPECT_EQ(verdict.foreignCharset, QByteArray(c.charset));
        // Every encoding of ours garbles it.
        for (SupportedEncoding encoding : SupportedEncodings::allCases())
            EXPECT_TRUE(TextEncodingService::readsOtherwiseIn(bytes, false, verdict.foreignCharset, encoding));
    }
    // A name no converter knows cannot be compared: it stands.
    EXPECT_TRUE(TextEncodingService::readsOtherwiseIn("plain", false, "X-NO-SUCH-CHARSET", SupportedEncoding::Utf8));
    // Bytes the named charset does not read as text are no reason to refuse.
    EXPECT_FALSE(TextEncodingService::readsOtherwiseIn("He said \x93yes\x94", false, "ISO-8859-2",
                                                       SupportedEncoding::Windows1252));
}

// The literal ends in 0x80, a byte the code page does define, as the euro sign. It shows that the
// fallback for the other five does not take in the whole range of 0x80 to 0x9F.
TEST_F(TextEncodingServiceTest, WindowsCodePageLeavesNoByteUndefined)
{
    // The five bytes the code page does not define read as the C1 controls of their value.
    EXPECT_EQ(StrictTextDecoder::decodeAll(SupportedEncoding::Windows1252, "\x81\x8D\x8F\x90\x9D\x80"),
              QStringLiteral("\u0081\u008D\u008F\u0090\u009D\u20AC"));
}

TEST_F(TextEncodingServiceTest, ConvertsRoundTripsAndNamesOutputs)
{
    using E = SupportedEncoding;
    const QString text = repeated(kSimplified, 3);
    // The expected bytes of the rows come from iconv or from Qt, not from the service under test.
    struct Case {
        const char* name;
        QString inputName;
        QByteArray input;
        E from;
        E to;
        QByteArray expected;
        QString extension;
    };
    // A mark at the start of the input is dropped and none is written, so a file that holds a mark
    // alone converts to an empty one. The csv ending is kept, and README, which has none, gets
    // txt.
    const std::vector<Case> cases{
        {"GB 18030 to UTF-8", "report.csv", iconvEncode(text, "GB18030"), E::Gb18030, E::Utf8, text.toUtf8(), "csv"},
        {"UTF-8 to Big5", "README", kTraditional.toUtf8(), E::Utf8, E::Big5, iconvEncode(kTraditional, "BIG5"), "txt"},
        {"UTF-8 with mark to UTF-16 BE", "a.b.txt", QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8(), E::Utf8, E::Utf16BE,
         iconvEncode(text, "UTF-16BE"), "txt"},
        {"UTF-16 LE with mark to GB 18030", "w.txt", QByteArray("\xFF\xFE", 2) + iconvEncode(text, "UTF-16LE"),
         E::Utf16LE, E::Gb18030, iconvEncode(text, "GB18030"), "txt"},
        {"same encoding", "same.txt", text.toUtf8(), E::Utf8, E::Utf8, text.toUtf8(), "txt"},
        {"empty file", "empty.txt", QByteArray(), E::Gb18030, E::Utf8, QByteArray(), "txt"},
        {"a byte-order mark alone", "bom.txt", QByteArray("\xFE\xFF", 2), E::Utf16BE, E::Utf8, QByteArray(), "txt"},
    };
    QSet<QString> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = write(c.inputName, c.input);
        // Called with the file's own encoding as the target as well, which still writes a new
        // file.
        const QString output = service().convert(input, c.from, c.to);
        EXPECT_EQ(read(output), c.expected);
        EXPECT_EQ(read(input), c.input) << "the input is never changed";
        // Cuts at the last dot, so a.b.txt gives a.b, and a name without a dot stays whole.
        const QString base = c.inputName.contains(u'.') ? c.inputName.left(c.inputName.lastIndexOf(u'.')) : c.inputName;
        // The base is escaped, or the dot in a.b would match any character. After it comes the
        // fixed text -utf8-, which the rows with other targets expect too, and then an identifier
        // in capital hex digits grouped 8-4-4-4-12.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1-utf8-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.%2$")
                                           .arg(QRegularExpression::escape(base), c.extension))
                        .match(QFileInfo(output).fileName())
                        .hasMatch())
            << QFileInfo(output).fileName().toStdString();
        EXPECT_FALSE(seen.contains(output));
        seen.insert(output);
    }
    // One file per row also proves that the rows with empty output did write a file, which read()
    // alone cannot tell.
    EXPECT_EQ(outputs().size(), int(cases.size())) << "no temporary file stays behind";
}

TEST_F(TextEncodingServiceTest, RefusedConversionsWriteNothing)
{
    using E = SupportedEncoding;
    const QString chinese = write(QStringLiteral("zh.txt"), kSimplified.toUtf8());
    // After a NUL comes 0xC3, which opens a two-byte sequence, and 0x28 is no continuation byte,
    // so UTF-8 fails at offset 1.
    const QString binary = write(QStringLiteral("blob.bin"), QByteArray("\x00\xC3\x28\xFF\xFE\x00\x01", 7));
    const QString folder = m_dir.filePath(QStringLiteral("folder"));
    QDir().mkdir(folder);
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    // Nobody opens the other end, so a plain open for reading would block and the test would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));

    struct Case {
        const char* name;
        QString path;
        E from;
        E to;
        ProcessingError::Case expected;
    };
    const std::vector<Case> cases{
        {"Chinese into the Western code page", chinese, E::Utf8, E::Windows1252, ProcessingError::Case::UnableToWrite},
        {"binary bytes read as UTF-8", binary, E::Utf8, E::Utf8, ProcessingError::Case::UnreadableFile},
        {"a folder", folder, E::Utf8, E::Utf8, ProcessingError::Case::UnreadableFile},
        {"a pipe (no read may wait on it)", fifo, E::Utf8, E::Utf8, ProcessingError::Case::UnreadableFile},
        {"a file gone since it was picked", gone, E::Utf8, E::Utf8, ProcessingError::Case::UnreadableFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Used in place of EXPECT_THROW because the case inside the exception matters: text that
        // the target cannot hold is a write error, and input that cannot be read is an unreadable
        // file.
        try {
            service().convert(c.path, c.from, c.to);
            ADD_FAILURE() << "converted";
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e.errorCase(), c.expected);
        }
        // The folder, the pipe and the missing file must give an empty list without throwing. For
        // the two regular files the result is left open.
        EXPECT_TRUE(service().generateSamples(c.path).isEmpty() || c.path == chinese || c.path == binary);
    }
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(read(chinese), kSimplified.toUtf8());
    EXPECT_THROW(TextEncodingService::readPreview(fifo, E::Utf8, 10), ProcessingError);
    // A service made without an exporter has nowhere to write and refuses, although the input is
    // good.
    EXPECT_THROW(TextEncodingService().convert(chinese, E::Utf8, E::Utf8), ProcessingError) << "no output folder";

    // Cancelled before the call, so the outcome does not hang on timing. The exception is a type
    // of its own, which lets a caller tell it from a failure.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(service().convert(chinese, E::Utf8, E::Gb18030, cancelled), OperationCancelled);
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(TextEncodingServiceTest, AFullDiskLeavesNoPartialFile)
{
    // A file-size limit makes writes fail the way a full disk does.
    const QString input = write(QStringLiteral("big.txt"), QByteArray(300 * 1024, 'x'));
    // The 300 KiB of ASCII become 600 KiB in UTF-16, far beyond the limit of 64 KiB set below. The
    // input has to be written before the limit applies.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the service can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone. The hard limit stays, so the old value can be put back without
    // special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(service().convert(input, SupportedEncoding::Utf8, SupportedEncoding::Utf16LE), FileSystemError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit is lifted first and the handler restored after it, so no later write can meet the
    // default action of the signal.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(outputs().isEmpty());
}

// ISO-8859-15 is read as itself, not as Windows-1252 (where € is ¤ and œ is ½); EUC-TW and HZ
// are encodings of their own, not Big5 and GB 18030.
TEST_F(TextEncodingServiceTest, CharsetNamesMapOnlyToTheEncodingsTheyAre)
{
    EXPECT_EQ(SupportedEncodings::fromCharsetName("ISO-8859-15"), SupportedEncoding::Iso885915);
    EXPECT_EQ(SupportedEncodings::fromCharsetName("UTF-32LE"), SupportedEncoding::Utf32LE);
    // An unknown name gives no value instead of the nearest relative, which would garble the text.
    EXPECT_FALSE(SupportedEncodings::fromCharsetName("EUC-TW"));
    EXPECT_FALSE(SupportedEncodings::fromCharsetName("HZ-GB-2312"));
    // FF FE 00 00 also begins with the UTF-16 LE mark, so the longer mark has to be tried first.
    // In the next check FF FE is followed by 41 00, and the shorter one holds.
    EXPECT_EQ(SupportedEncodings::fromByteOrderMark(QByteArray("\xFF\xFE\0\0A\0\0\0", 8)), SupportedEncoding::Utf32LE);
    EXPECT_EQ(SupportedEncodings::fromByteOrderMark(QByteArray("\xFF\xFE"
                                                               "A\0",
                                                               4)),
              SupportedEncoding::Utf16LE);

    // Besides œ and €, the capitals Š, Ž and Ÿ sit on A6, B4 and BE, which Windows-1252 reads as
    // ¦, ´ and ¾. The round trip fails if the two encodings are mixed up.
    const QString text = QStringLiteral("Le c\u0153ur co\u00FBte 15 \u20AC ; \u0160\u00E1rka, \u017Dofie, \u0178.\n");
    const QByteArray latin9 = iconvEncode(text, "ISO-8859-15");
    ASSERT_FALSE(latin9.isEmpty());
    const QString path = write(QStringLiteral("latin9.txt"), latin9);
    EXPECT_EQ(QString::fromUtf8(read(service().convert(path, SupportedEncoding::Iso885915, SupportedEncoding::Utf8))),
              text);
    // French in ISO-8859-15 that the detector takes for Windows-1252 ("c½ur", "15 ¤") is read as
    // ISO-8859-15; Latin-1 with an acute accent for an apostrophe stays Windows-1252.
    const QString french = QStringLiteral(
        "Tous les \u00EAtres humains naissent libres et \u00E9gaux en dignit\u00E9. Le c\u0153ur de l'\u0153uvre "
        "co\u00FBte 15 \u20AC, la s\u0153ur aussi.\n");
    EXPECT_EQ(TextEncodingService::inspectHead(iconvEncode(french.repeated(4), "ISO-8859-15"), false).encoding,
              SupportedEncoding::Iso885915);
    // The accent in "don´t" is byte B4, which ISO-8859-15 reads as Ž. "donŽt" has a capital inside
    // a word, so Windows-1252 is the better reading.
    const QString latin1 =
        QStringLiteral("Je ne sais pas, don\u00B4t know. Caf\u00E9 cr\u00E8me, \u00E0 bient\u00F4t.\n");
    EXPECT_EQ(TextEncodingService::inspectHead(iconvEncode(latin1.repeated(4), "ISO-8859-1"), false).encoding,
              SupportedEncoding::Windows1252);
}

// A detector names a neighbouring single-byte page for a short Western text on the strength of a
// letter or two ("Coöperate" as Mac Central European, "piñata" as ISO-8859-10): Windows-1252
// reads it as one language's letters among that language's words, and it is read so. Text of
// those pages reads as its own language there and as a jumble or signs in Windows-1252: it stays
// held back, named by the page that reads it (the Windows sibling where the ISO page would read
// controls).
TEST_F(TextEncodingServiceTest, NeighbouringCodePagesTakeNoWesternTextAndKeepTheirOwn)
{
    // In the Czech line as Windows-1250, ě is byte EC and Č is C8, which Windows-1252 shows as ì
    // and È. The same sentence comes again in the Mac page, and each of the two must be reported
    // by its own name.
    const struct {
        const char* charset;
        QString text;
        QByteArray foreign; // empty: read as Windows-1252
    } cases[] = {
        {"WINDOWS-1252", QStringLiteral("Co\u00F6perate and re\u00EBlect.\n"), {}},
        {"WINDOWS-1252", QStringLiteral("Zo\u00EB sent her r\u00E9sum\u00E9 to the new d\u00E9cor studio.\n"), {}},
        {"WINDOWS-1252", QStringLiteral("The pi\u00F1ata burst at the ni\u00F1a's birthday.\n"), {}},
        {"WINDOWS-1252", QStringLiteral("The na\u00EFve caf\u00E9 owner repainted the fa\u00E7ade.\n"), {}},
        {"WINDOWS-1252", QStringLiteral("Este a\u00F1o la cosecha fue mejor de lo esperado.\n"), {}},
        {"WINDOWS-1250", QStringLiteral("Praha je hlavn\u00ED m\u011Bsto \u010Cesk\u00E9 republiky.\n"),
         "WINDOWS-1250"},
        {"WINDOWS-1250",
         QStringLiteral(
             "Jsou nadan\u00ED rozumem a sv\u011Bdom\u00EDm a maj\u00ED spolu jednat v duchu bratrstv\u00ED.\n"),
         "WINDOWS-1250"},
        {"MAC-CENTRALEUROPE", QStringLiteral("Praha je hlavn\u00ED m\u011Bsto \u010Cesk\u00E9 republiky.\n"),
         "MAC-CENTRALEUROPE"},
        {"WINDOWS-1250", QStringLiteral("Dzi\u015B rano pi\u0142em kaw\u0119 z mlekiem.\n"), "WINDOWS-1250"},
        {"ISO-8859-2", QStringLiteral("\u00C1rv\u00EDzt\u0171r\u0151 t\u00FCk\u00F6rf\u00FAr\u00F3g\u00E9p.\n"),
         "ISO-8859-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray bytes = iconvEncode(c.text, c.charset);
        ASSERT_FALSE(bytes.isEmpty());
        const TextHeadVerdict verdict = TextEncodingService::inspectHead(bytes, false);
        // Rows for Windows-1252 are also converted, so the text must come back letter for letter
        // and not just under the right name.
        if (c.foreign.isEmpty()) {
            EXPECT_EQ(verdict.encoding, SupportedEncoding::Windows1252);
            const QString path = write(QStringLiteral("western.txt"), bytes);
            EXPECT_EQ(QString::fromUtf8(read(service().convert(path, *verdict.encoding, SupportedEncoding::Utf8))),
                      c.text);
            continue;
        }
        EXPECT_FALSE(verdict.encoding);
        EXPECT_EQ(verdict.foreignCharset, c.foreign);
        EXPECT_TRUE(TextEncodingService::readsOtherwiseIn(bytes, false, verdict.foreignCharset,
                                                          SupportedEncoding::Windows1252));
    }
}

// Text of a Central European, DOS or Mac page that a detector calls Western reads there as no
// one's text (signs inside words, capitals inside small letters): it is held back, named by a
// neighbouring page that reads it as letters.
TEST_F(TextEncodingServiceTest, TextTheDetectorCallsWesternButReadsAsNoOnesIsHeldBack)
{
    // What Windows-1252 makes of these rows: "Łódź" turns into "£ód¼", "München" in the Mac page
    // into "MŸnchen", and "könyv" in the DOS page into "k”nyv".
    const struct {
        const char* charset;
        QString text;
    } cases[] = {
        {"ISO-8859-2", QStringLiteral("\u0141\u00F3d\u017A to miasto w \u015Brodkowej Polsce.\n")},
        {"ISO-8859-2", QStringLiteral("Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144.\n")},
        {"MACINTOSH", QStringLiteral("M\u00FCnchen ist die Hauptstadt von Bayern.\n")},
        {"CP852", QStringLiteral("Ez a k\u00F6nyv nagyon \u00E9rdekes \u00E9s hossz\u00FA.\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray bytes = iconvEncode(c.text, c.charset);
        ASSERT_FALSE(bytes.isEmpty());
        const TextHeadVerdict verdict = TextEncodingService::inspectHead(bytes, false);
        EXPECT_FALSE(verdict.encoding);
        // The name itself is left open: a neighbouring page that reads the text as letters will
        // do, even if it is not the one the row was written in.
        ASSERT_FALSE(verdict.foreignCharset.isEmpty());
        EXPECT_TRUE(TextEncodingService::readsOtherwiseIn(bytes, false, verdict.foreignCharset,
                                                          SupportedEncoding::Windows1252));
    }
}

// UTF-16 without a byte-order mark is read in the byte order that gives text, whichever side
// most NUL bytes stand on: "一" (U+4E00) has its NUL on the other side from a line break's, and
// swapped kana are ideographs too. Bytes with NULs that neither order reads as text are no text.
TEST_F(TextEncodingServiceTest, UnmarkedUtf16IsReadInTheByteOrderThatGivesText)
{
    // In big-endian order 一 is 4E 00, with its NUL where ASCII in little-endian order has one.
    // Counting NULs would point the wrong way, and swapped, 一 reads as the letter N.
    const QString ones = QStringLiteral("一二一一，一一一一一一一。\n").repeated(6);
    // あ is U+3042 and swapped becomes U+4230, an ideograph, so being made of ideographs does not
    // prove the byte order.
    const QString kana = QStringLiteral("ありがとうございました。\n");
    const QString line = QStringLiteral("他们赋有理性和良心，并应以兄弟关系的精神相对待。\n");
    for (const QString& text : {ones, kana, line}) {
        // Runs each text in both orders, so a rule that favours one order cannot pass.
        for (const auto& [charset, encoding] :
             {std::pair("UTF-16LE", SupportedEncoding::Utf16LE), std::pair("UTF-16BE", SupportedEncoding::Utf16BE)}) {
            SCOPED_TRACE((text.left(6) + QLatin1String(charset)).toStdString());
            const QByteArray bytes = iconvEncode(text, charset);
            const TextHeadVerdict verdict = TextEncodingService::inspectHead(bytes, false);
            EXPECT_TRUE(verdict.isText);
            EXPECT_EQ(verdict.encoding, encoding);
        }
    }
    // NUL stands at the even offsets and a random byte at the odd ones. Read big-endian that gives
    // units from 0000 to 00FF with controls among them; read little-endian, units that all end in
    // 00.
    QByteArray binary(4096, Qt::Uninitialized);
    quint32 seed = 99;
    for (qsizetype i = 0; i < binary.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        binary[i] = i % 2 ? char(seed >> 16) : '\0';
    }
    EXPECT_FALSE(TextEncodingService::inspectHead(binary, false).isText);
}

TEST(ReadingPlausibilityTest, ReadingsAreJudgedByTheirLettersAndWords)
{
    using L = ReadingPlausibility::Level;
    // The levels are None for a reading that looks like no one's text, Script for letters that fit
    // together but not as a known language, and Language. The row of accented Western letters and
    // the Cyrillic row after it both come from the bytes C2 F1 E5 at the start: "Âñå" in
    // Windows-1252 and "Все" in Windows-1251.
    const struct {
        const char* text;
        L level;
    } cases[] = {
        {"Co\u00F6perate and re\u00EBlect.", L::Language},
        {"Co\u0172perate and re\u017Dlect.", L::None},               // a capital inside a word
        {"Pchn\u00B9\u00E6 w t\u00EA \u00B3\u00F3d\u00BF", L::None}, // signs inside words
        {"Stra\u00A7e", L::None},
        {"dignit\u02C6 e diritti", L::None}, // a modifier letter against a word
        {"\u00C2\u00F1\u00E5 \u00EB\u00FE\u00E4\u00E8 \u00F0\u00EE\u00E6\u00E4\u00E0\u00FE\u00F2\u00F1\u00FF", L::None},
        {"\u0412\u0441\u0435 \u043B\u044E\u0434\u0438", L::Language},
        {"Praha je hlavn\u00ED m\u00ECsto \u00C8esk\u00E9 republiky.", L::Script}, // Czech read as Western
        {"Praha je hlavn\u00ED m\u011Bsto \u010Cesk\u00E9 republiky.", L::Language},
        {"sv\u00ECdom\u00EDm", L::Script}, // Italian accents a word's last letter only
        {"cos\u00EC e pi\u00F9", L::Language},
        {"Don\u2019t say \u201Cmaybe\u201D \u2014 20 m\u00B2, \u00A312.", L::Language},
        {"Se\u00F1or L\u00F3pez and cr\u00E8me br\u00FBl\u00E9e", L::Script},
        {"plain", L::Language},
    };
    // The narrow literals hold UTF-8, so they are decoded as such before being judged.
    for (const auto& c : cases)
        EXPECT_EQ(ReadingPlausibility::of(QString::fromUtf8(c.text)), c.level) << c.text;
    // A few Spanish letters among English words are still Western.
    EXPECT_TRUE(ReadingPlausibility::isInAWesternLanguage(u"The pi\u00F1ata burst at the ni\u00F1a's birthday."));
    // The ë stands where Lithuanian has ė, byte EB in the Baltic page. The letter is a Western
    // one, but the words around it are not.
    EXPECT_FALSE(ReadingPlausibility::isInAWesternLanguage(u"Vilnius yra Lietuvos sostin\u00EB."));
    // Romanian ă is byte E3 in Windows-1250, which Windows-1252 reads as ã, a letter Portuguese
    // uses. The letter alone must not decide.
    EXPECT_FALSE(
        ReadingPlausibility::isInAWesternLanguage(u"Ast\u00E3zi este o zi frumoas\u00E3 de prim\u00E3var\u00E3."));
}
