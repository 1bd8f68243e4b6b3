/*
 * Drives the converter's model from outside: a file is picked or a conversion started, the test
 * waits for the signal that ends the work, then reads state() and the files on disk. The fixture
 * hands the model its environment, so the output folder and the history database sit in one
 * temporary folder and successes are counted in the fixture. A file has to be read before a
 * conversion is asked for, and a signal spy has to exist before the call that leads to its signal.
 * The last test takes one model through a table of encodings.
 */
#include "Features/Conversion/TextEncoding/TextEncodingConverterModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Features/Conversion/TextEncoding/IconvTestText.h"
#include "Support/RealWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class TextEncodingConverterModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_environment.exporter = [this] { return FileExportService(m_dir.filePath(QStringLiteral("out"))); };
        m_environment.history = [this] { return &m_history->mainContext(); };
        m_environment.recordSuccessfulProcessing = [this] { ++m_successes; };
    }
    // Writes over an existing file of the same name. The QFile closes as it goes out of scope on
    // return, so the model reads complete contents.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The spy is made before selectFile, so the signal counts even if it comes during the call. A
    // failed ASSERT in here ends this helper alone; the test body goes on.
    static void pick(TextEncodingConverterModel& model, const QString& path)
    {
        QSignalSpy read(&model, &TextEncodingConverterModel::fileRead);
        model.selectFile(path);
        ASSERT_TRUE(RealWait::forSignal(read));
    }
    // Waits for the end of a run that succeeds or fails; the caller tells the two apart by
    // resultPath and error.
    static void convert(TextEncodingConverterModel& model)
    {
        QSignalSpy finished(&model, &TextEncodingConverterModel::conversionFinished);
        model.convert();
        ASSERT_TRUE(RealWait::forSignal(finished));
    }
    // Hidden files are listed as well, so a temporary file left under a dot name would show up. A
    // folder that does not exist gives an empty list.
    QStringList outputs() const
    {
        return QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    }

    // Declared first, so destroyed last: the history database is let go before the folder that
    // holds its file is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    TextEncodingConverterModel::Environment m_environment;
    int m_successes = 0;
};

const QString kConverterChinese = QStringLiteral("这是一个简单的中文测试文件。\n第二行。");
// The same text in GB 18030, as the C library's converter writes it.
QByteArray converterGbBytes()
{
    // Fourteen two-byte characters, a one-byte line break and four more characters: 28 + 1 + 8 =
    // 37 bytes.
    return QByteArray::fromHex("d5e2cac7d2bbb8f6bcf2b5a5b5c4d6d0cec4b2e2cad4cec4bcfea1a30ab5dab6fed0d0a1a3");
}

} // namespace

TEST_F(TextEncodingConverterModelTest, PickingFillsSamplesSourceAndPreview)
{
    using E = SupportedEncoding;
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading blocks until a writer comes, and none comes here, so a pick that
    // opened it like a plain file would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        // -1 leaves the number of cards unchecked.
        int cards;
        E source;
        QString preview;
    };
    // "hello\nworld" has no byte above 0x7F, so nothing in it speaks for one encoding over
    // another: the cards appear without a badge and the source becomes UTF-8.
    const std::vector<Case> cases{
        {"GB 18030 Chinese", write("gb.txt", converterGbBytes()), -1, E::Gb18030, kConverterChinese},
        {"UTF-8 Chinese", write("u8.txt", kConverterChinese.toUtf8()), -1, E::Utf8, kConverterChinese},
        {"ASCII: six cards, no badge, UTF-8 by detection", write("a.txt", "hello\nworld"), 6, E::Utf8,
         QStringLiteral("hello\nworld")},
        {"empty file", write("e.txt", QByteArray()), 0, E::Utf8, QString()},
        {"a pipe keeps the source", fifo, 0, E::Big5, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEncodingConverterModel model(nullptr, m_environment);
        // None of the readable rows expects Big5, so a pick that failed to set the source would be
        // caught there, while the pipe row relies on Big5 staying.
        model.setSourceEncoding(E::Big5); // no file yet: nothing to preview
        pick(model, c.path);
        EXPECT_EQ(model.state().filePath, c.path);
        if (c.cards >= 0) {
            EXPECT_EQ(model.state().samples.size(), c.cards);
        }
        for (const EncodingSample& sample : model.state().samples) {
            if (c.cards == 6) {
                EXPECT_FALSE(sample.isLikelyValid);
            }
        }
        EXPECT_EQ(model.state().sourceEncoding, c.source);
        EXPECT_EQ(model.state().previewText, c.preview);
        EXPECT_FALSE(model.state().error);
    }
    EXPECT_TRUE(outputs().isEmpty()) << "picking writes nothing";
}

TEST_F(TextEncodingConverterModelTest, ANewerPickWinsAndCardsReloadThePreview)
{
    const QString gb = write("gb.txt", converterGbBytes());
    const QString utf8 = write("u8.txt", kConverterChinese.toUtf8());
    TextEncodingConverterModel model(nullptr, m_environment);
    QSignalSpy read(&model, &TextEncodingConverterModel::fileRead);
    model.selectFile(gb);
    // Comes before the event loop has run again, so a result of the first pick could only arrive
    // later. The short wait after the signal gives such a late result the chance to be counted.
    model.selectFile(utf8);
    ASSERT_TRUE(RealWait::forSignal(read));
    QTest::qWait(50);
    EXPECT_EQ(read.size(), 1) << "the older pick never lands";
    EXPECT_EQ(model.state().filePath, utf8);
    EXPECT_EQ(model.state().sourceEncoding, SupportedEncoding::Utf8);

    model.chooseSample(SupportedEncoding::Windows1252);
    EXPECT_EQ(model.state().sourceEncoding, SupportedEncoding::Windows1252);
    EXPECT_NE(model.state().previewText, kConverterChinese);
    // The UTF-8 file holds 18 three-byte characters and a line break, 55 bytes, which do not
    // divide into two-byte units.
    model.setSourceEncoding(SupportedEncoding::Utf16BE); // an odd byte count: no preview
    EXPECT_TRUE(model.state().previewText.isEmpty());
    model.setTargetEncoding(SupportedEncoding::Big5);
    EXPECT_TRUE(model.state().previewText.isEmpty()) << "the target reloads nothing";
}

TEST_F(TextEncodingConverterModelTest, ConvertsRecordsOnceAndRetries)
{
    const QString gb = write("notes.txt", converterGbBytes());
    TextEncodingConverterModel model(nullptr, m_environment);
    pick(model, gb);
    QSignalSpy finished(&model, &TextEncodingConverterModel::conversionFinished);
    // The first call must mark the model as busy before it returns. Otherwise the second would
    // start a run of its own and leave a second file, record and signal.
    model.convert();
    model.convert(); // a second press while converting is ignored
    ASSERT_TRUE(RealWait::forSignal(finished));
    QTest::qWait(50);
    EXPECT_EQ(finished.size(), 1);
    ASSERT_TRUE(model.state().resultPath);
    const QString first = *model.state().resultPath;
    QFile output(first);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(output.readAll(), kConverterChinese.toUtf8());
    // What follows this prefix differs from run to run, which lets the retry below write beside
    // this file instead of over it.
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("notes-utf8-")));
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->filePath(), first);
    EXPECT_EQ(records.first()->toolID(), QStringLiteral("text-encoding"));
    EXPECT_FALSE(m_history->mainContext().hasChanges()) << "saved";
    EXPECT_EQ(m_successes, 1);

    convert(model); // the result card's retry
    EXPECT_NE(model.state().resultPath, first);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 2);
    EXPECT_EQ(outputs().size(), 2);

    // Another pick hides the result.
    pick(model, gb);
    // The path is the same as before, so it is the act of picking that clears the result, not a
    // change of file.
    EXPECT_FALSE(model.state().resultPath);
}

TEST_F(TextEncodingConverterModelTest, FailuresShowAnErrorAndKeepTheEarlierResult)
{
    const QString gb = write("gb.txt", converterGbBytes());
    TextEncodingConverterModel model(nullptr, m_environment);
    pick(model, gb);
    convert(model);
    const std::optional<QString> earlier = model.state().resultPath;
    ASSERT_TRUE(earlier);

    model.setSourceEncoding(SupportedEncoding::Utf8); // GB 18030 bytes are not UTF-8
    convert(model);
    ASSERT_TRUE(model.state().error);
    EXPECT_EQ(model.state().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_EQ(model.state().resultPath, earlier);
    // The file card says where the file stops being UTF-8: at its first byte, on line 1.
    EXPECT_EQ(model.state().notice, TextEncodingConverterModel::invalidBytesNotice(QStringLiteral("gb.txt"),
                                                                                   SupportedEncoding::Utf8, {0, 1}));
    model.dismissError();
    EXPECT_FALSE(model.state().error);

    // No output folder: the run says it could not save.
    TextEncodingConverterModel::Environment broken = m_environment;
    // a-file is a regular file, so no folder can be made beneath it, whatever rights the test runs
    // with.
    broken.exporter = [this]() -> FileExportService {
        return FileExportService(write("a-file", "x") + QStringLiteral("/out"));
    };
    TextEncodingConverterModel failing(nullptr, broken);
    pick(failing, gb);
    convert(failing);
    ASSERT_TRUE(failing.state().error);
    EXPECT_EQ(failing.state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(m_successes, 1);

    // Replaces the write error that still stands, so the changed case shows that this call set it.
    failing.pickerFailed();
    EXPECT_EQ(failing.state().error->errorCase(), ProcessingError::Case::UnreadableFile);
    failing.pickerCancelled();
    EXPECT_FALSE(failing.state().error);
}

TEST_F(TextEncodingConverterModelTest, FilesThatAreNoTextAreRefusedAndDamageIsPlaced)
{
    TextEncodingConverterModel model(nullptr, m_environment);
    // The length is given because a plain C string would end at the first NUL, the fifth of these
    // 14 bytes.
    const QString binary = write("photo.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00", 14));
    pick(model, binary);
    EXPECT_TRUE(model.state().isNotText);
    EXPECT_EQ(model.state().notice, TextEncodingConverterModel::notTextNotice(QStringLiteral("photo.jpg")));
    EXPECT_TRUE(model.state().samples.isEmpty());
    EXPECT_TRUE(model.state().previewText.isEmpty());
    model.convert();
    EXPECT_FALSE(model.state().isProcessing) << "no text is converted";
    EXPECT_TRUE(outputs().isEmpty());

    // UTF-8 with one bad byte on its second line: UTF-8 stays chosen, and the card says where.
    QByteArray damaged = QStringLiteral("第一行\n第二行中文内容").repeated(20).toUtf8();
    damaged[13] = '\xFF';
    pick(model, write("notes.txt", damaged));
    EXPECT_FALSE(model.state().isNotText);
    EXPECT_EQ(model.state().sourceEncoding, SupportedEncoding::Utf8);
    EXPECT_EQ(model.state().notice, TextEncodingConverterModel::invalidBytesNotice(QStringLiteral("notes.txt"),
                                                                                   SupportedEncoding::Utf8, {13, 2}));
    // A good file clears the notice.
    pick(model, write("good.txt", converterGbBytes()));
    EXPECT_FALSE(model.state().notice);
    EXPECT_EQ(model.state().sourceEncoding, SupportedEncoding::Gb18030);
}

TEST_F(TextEncodingConverterModelTest, ForeignEncodingsAreNamedAndConvertedOnlyOnAPick)
{
    const QString english = QStringLiteral("This first line is English, as many exported files begin.\n");
    const QString japanese = QStringLiteral("これは日本語のテキストです。漢字とかなを含む文章で、変換を確かめます。\n");
    const QByteArray eucJp = iconvEncode(english + japanese.repeated(20), "EUC-JP");
    // iconvEncode returns an empty array when the C library refuses the charset or the text.
    // Stopping here keeps that from looking like a failure of the model.
    ASSERT_FALSE(eucJp.isEmpty());
    TextEncodingConverterModel model(nullptr, m_environment);
    pick(model, write("notes.txt", eucJp));
    EXPECT_EQ(model.state().foreignEncoding, QStringLiteral("EUC-JP"));
    EXPECT_TRUE(model.state().awaitsSourceChoice);
    EXPECT_EQ(model.state().notice,
              TextEncodingConverterModel::foreignEncodingNotice(QStringLiteral("notes.txt"), QStringLiteral("EUC-JP")));
    model.convert();
    EXPECT_FALSE(model.state().isProcessing) << "nothing is converted without a pick";
    EXPECT_TRUE(outputs().isEmpty());
    // The user's pick, even of the encoding already shown, lets it convert.
    model.setSourceEncoding(model.state().sourceEncoding);
    // The call sets the value that is already there, so an early return for an unchanged encoding
    // would leave the model waiting for a choice.
    EXPECT_FALSE(model.state().awaitsSourceChoice);
    convert(model);
    EXPECT_TRUE(model.state().resultPath);

    // A Word paragraph in Windows-1252 is read as such, without a notice, and converts right.
    const QString word = QStringLiteral("He said \u201Cyes\u201D \u2013 ok.\n");
    pick(model, write("word.txt", iconvEncode(word, "WINDOWS-1252")));
    EXPECT_FALSE(model.state().foreignEncoding);
    EXPECT_FALSE(model.state().notice);
    EXPECT_EQ(model.state().sourceEncoding, SupportedEncoding::Windows1252);
    EXPECT_EQ(model.state().previewText, word);
    convert(model);
    ASSERT_TRUE(model.state().resultPath);
    QFile converted(*model.state().resultPath);
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(converted.readAll()), word);
}

namespace {

// HZ: GB 2312 with the high bits cleared between "~{" and "~}", ASCII outside.
QByteArray hzEncode(const QString& ascii, const QString& chinese)
{
    // Clearing the high bit turns a GB 2312 pair into two printable ASCII bytes: 中 is D6 D0 and
    // becomes 56 50, "VP". The "~{" in front is what tells a reader to take them as Chinese.
    QByteArray gb = iconvEncode(chinese, "GB2312");
    for (char& byte : gb)
        byte = char(uchar(byte) & 0x7F);
    return ascii.toLatin1() + "~{" + gb + "~}\n";
}

// An empty input stays empty instead of becoming a bare mark, so the table's check for empty bytes
// still catches a text that iconv refused.
QByteArray withMark(const QByteArray& mark, const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray() : mark + bytes;
}

} // namespace

// Each file either reads right (its preview and its converted copy are its text) or is held
// back with a notice that names its encoding: never garbled without a word. Text that one of the
// offered encodings reads as the detector's answer does is no foreign text.
TEST_F(TextEncodingConverterModelTest, FilesReadRightOrAreHeldBackNamingTheirEncoding)
{
    const QString romanian = QStringLiteral(
        "Fiecare om are dreptul la învățătură. Învățătura trebuie să fie gratuită, cel puțin în ce privește "
        "învățământul elementar și general. Învățământul elementar trebuie să fie obligatoriu.\n");
    const QString traditional =
        QStringLiteral("人人生而自由，在尊嚴和權利上一律平等。他們賦有理性和良心，並應以兄弟關係的精神相對待。\n");
    // Has no line break of its own, because hzEncode adds one after the closing "~}".
    const QString simplified =
        QStringLiteral("人人生而自由，在尊严和权利上一律平等。他们赋有理性和良心，并应以兄弟关系的精神相对待。");
    const QString mixed = QStringLiteral("Hello wörld, 你好世界 — 15 €.\n");
    // A row with a foreign name is checked for being held back, and its source and text are not
    // looked at. A row without one is also converted and compared with text.
    const struct {
        const char* name;
        QByteArray bytes;
        QString foreign; // the encoding the notice names; empty: read right
        SupportedEncoding source;
        QString text;
    } cases[] = {
        // ICU here knows the name but has no tables for it.
        {"ISO-8859-16",
         iconvEncode(romanian.repeated(3), "ISO-8859-16"),
         QStringLiteral("ISO-8859-16"),
         SupportedEncoding::Gb18030,
         {}},
        {"EUC-TW",
         iconvEncode(traditional.repeated(4), "EUC-TW"),
         QStringLiteral("EUC-TW"),
         SupportedEncoding::Gb18030,
         {}},
        {"HZ-GB-2312",
         hzEncode(QStringLiteral("Chinese in escapes: "), simplified).repeated(4),
         QStringLiteral("HZ-GB-2312"),
         SupportedEncoding::Gb18030,
         {}},
        {"UTF-32 LE",
         withMark(QByteArray("\xFF\xFE\0\0", 4), iconvEncode(mixed.repeated(3), "UTF-32LE")),
         {},
         SupportedEncoding::Utf32LE,
         mixed.repeated(3)},
        {"UTF-32 BE",
         withMark(QByteArray("\0\0\xFE\xFF", 4), iconvEncode(mixed.repeated(3), "UTF-32BE")),
         {},
         SupportedEncoding::Utf32BE,
         mixed.repeated(3)},
        {"Windows-1252 quotes and an accent",
         iconvEncode(QStringLiteral("\u201CCaf\u00E9\u201D"), "WINDOWS-1252"),
         {},
         SupportedEncoding::Windows1252,
         QStringLiteral("\u201CCaf\u00E9\u201D")},
        {"Windows-1252 apostrophe",
         iconvEncode(QStringLiteral("Don\u2019t."), "WINDOWS-1252"),
         {},
         SupportedEncoding::Windows1252,
         QStringLiteral("Don\u2019t.")},
        // The detector calls it Mac Central European, which reads "CoŲperate and reŽlect."
        {"Windows-1252 diaereses",
         iconvEncode(QStringLiteral("Co\u00F6perate and re\u00EBlect.\n"), "WINDOWS-1252"),
         {},
         SupportedEncoding::Windows1252,
         QStringLiteral("Co\u00F6perate and re\u00EBlect.\n")},
        {"Windows-1250 Czech",
         iconvEncode(QStringLiteral("Praha je hlavn\u00ED m\u011Bsto \u010Cesk\u00E9 republiky.\n"), "WINDOWS-1250"),
         QStringLiteral("WINDOWS-1250"),
         SupportedEncoding::Gb18030,
         {}},
        {"UTF-16 BE without a mark, its NULs mostly on the little-endian side",
         iconvEncode(QStringLiteral("\u4E00\u4E8C\u4E00\u4E00\uFF0C\u4E00\u4E00\u4E00\u3002\n").repeated(4),
                     "UTF-16BE"),
         {},
         SupportedEncoding::Utf16BE,
         QStringLiteral("\u4E00\u4E8C\u4E00\u4E00\uFF0C\u4E00\u4E00\u4E00\u3002\n").repeated(4)},
    };
    TextEncodingConverterModel model(nullptr, m_environment);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Rows whose names start alike share a file name, such as file-Window.txt, so the model
        // must read the new contents of a path it has seen before.
        const QString name = QStringLiteral("file-%1.txt").arg(QLatin1String(c.name).left(6));
        // The model is shared by the rows. Going back to GB 18030, which no row that reads right
        // expects, keeps a source left by the row before from passing. It also ends a wait for a
        // choice that a foreign row left behind.
        model.setSourceEncoding(SupportedEncoding::Gb18030);
        pick(model, write(name, c.bytes));
        if (!c.foreign.isEmpty()) {
            EXPECT_EQ(model.state().foreignEncoding, c.foreign);
            EXPECT_TRUE(model.state().awaitsSourceChoice);
            EXPECT_EQ(model.state().notice, TextEncodingConverterModel::foreignEncodingNotice(name, c.foreign));
            continue;
        }
        EXPECT_FALSE(model.state().foreignEncoding);
        EXPECT_FALSE(model.state().notice);
        EXPECT_EQ(model.state().sourceEncoding, c.source);
        EXPECT_EQ(model.state().previewText,
                  TextEncodingService::firstCharacters(c.text, TextEncodingConverterModel::kPreviewCharacters));
        convert(model);
        ASSERT_TRUE(model.state().resultPath);
        QFile converted(*model.state().resultPath);
        ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(converted.readAll()), c.text);
    }
}
