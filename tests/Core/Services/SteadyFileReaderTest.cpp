#include "Core/Services/SteadyFileReader.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/OutputLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

class SteadyFileReaderTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    static QByteArray pattern(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 7 % 251);
        return bytes;
    }
    // Every entry of `folder`, hidden ones too.
    static QStringList everything(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// Whether `work` failed with the error that names `path` and says it changed while it was read.
::testing::AssertionResult failsAsChanged(const std::function<void()>& work, const QString& path)
{
    try {
        work();
    } catch (const ProcessingError& e) {
        const QString expected = SteadyFileReader::changedError(path, QFileInfo(path).fileName()).reason();
        if (e.errorCase() == ProcessingError::Case::UnreadableFile && e.filePath() == path && e.reason() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "another error: " << e.errorDescription().toStdString();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "another exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "no error";
}

} // namespace

// A file cut, grown or rewritten while it is read, or of another size than when it was picked,
// fails naming it; one left alone reads whole.
TEST_F(SteadyFileReaderTest, AChangeWhileReadingIsRefusedByName)
{
    struct Case {
        const char* name;
        std::optional<qint64> pickedSize;
        std::function<void(const QString&)> change; // after the first step
        bool refused;
    };
    constexpr qint64 size = 3 << 20;
    const QList<Case> cases{
        {"left alone", std::nullopt, [](const QString&) {}, false},
        {"cut short", std::nullopt, [](const QString& path) { QFile::resize(path, size / 3); }, true},
        {"grown", std::nullopt,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         true},
        {"rewritten at its size", std::nullopt,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(size - 4);
             file.write("xxxx");
             file.close();
             // A rewrite a second later than the open: the time tells.
             const struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
             ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
         },
         true},
        {"another size than picked", size - 1, [](const QString&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("input.bin"), pattern(size));
        const auto readAll = [&] {
            SteadyFileReader reader(path, {}, c.pickedSize);
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            bool first = true;
            while (reader.read(buffer.data(), buffer.size()) > 0) {
                if (std::exchange(first, false))
                    c.change(path);
            }
        };
        if (c.refused) {
            EXPECT_TRUE(failsAsChanged(readAll, path));
        } else {
            EXPECT_NO_THROW(readAll());
        }
    }
}

// A copy is whole under its name or absent: a cancel between its steps, or an input cut while it
// is copied, leaves neither the copy nor its hidden temporary file.
TEST_F(SteadyFileReaderTest, ACopyIsWholeOrAbsent)
{
    const QString out = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString source = write(QStringLiteral("big.bin"), pattern(6 << 20));
    const QString target = QDir(out).filePath(QStringLiteral("copy.bin"));

    CancellationToken cancel;
    EXPECT_THROW(SteadyFileReader::copyFile(source, target, {}, cancel, [&](qint64, qint64) { cancel.cancel(); }),
                 OperationCancelled);
    EXPECT_TRUE(everything(out).isEmpty()) << everything(out).join(u' ').toStdString();

    EXPECT_TRUE(failsAsChanged(
        [&] { SteadyFileReader::copyFile(source, target, {}, {}, [&](qint64, qint64) { QFile::resize(source, 10); }); },
        source));
    EXPECT_TRUE(everything(out).isEmpty()) << everything(out).join(u' ').toStdString();

    const QByteArray whole = pattern(5 << 20);
    write(QStringLiteral("big.bin"), whole);
    SteadyFileReader::copyFile(source, target);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), whole);
    EXPECT_EQ(everything(out), QStringList{QStringLiteral("copy.bin")});
}

// Hidden temporary names of a program that is gone are removed at the next start; those of a
// running one, and everything else, stay.
TEST_F(SteadyFileReaderTest, LeftoversOfAnEndedProgramGo)
{
    const QString out = m_dir.filePath(QStringLiteral("leftovers"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString mine = OutputLeftovers::temporaryName(QStringLiteral("photo.jpg"));
    const QString gone = QStringLiteral(".photo.jpg.999999999-0123abcd.partial");
    const QString goneFolder = QStringLiteral(".split-X.999999998-89abcdef.partial");
    ASSERT_TRUE(QDir(out).mkpath(goneFolder));
    write(QStringLiteral("leftovers/") + goneFolder + QStringLiteral("/part01"), "x");
    for (const QString& name : {mine, gone, QStringLiteral("result.jpg"), QStringLiteral(".hidden-note")})
        write(QStringLiteral("leftovers/") + name, "x");
    EXPECT_TRUE(OutputLeftovers::isAbandoned(gone));
    EXPECT_FALSE(OutputLeftovers::isAbandoned(mine));
    EXPECT_EQ(OutputLeftovers::removeAbandoned({out}), 2);
    QStringList expected{mine, QStringLiteral("result.jpg"), QStringLiteral(".hidden-note")};
    expected.sort();
    QStringList found = everything(out);
    found.sort();
    EXPECT_EQ(found, expected);
}

// A JPEG cut short and put back over and over while it is decoded never brings the program
// down: each decode gives the picture or an error that names the file.
TEST_F(SteadyFileReaderTest, AJpegCutWhileDecodedGivesAnErrorNotACrash)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 13 % 256, y * 7 % 256, (x ^ y) % 256));
    const QString path = m_dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();

    std::atomic_bool stop = false;
    std::thread cutter([&] {
        // Cut in place and written back, as a sync program rewriting the file does.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        for (int i = 0; !stop && fd >= 0; ++i) {
            ::ftruncate(fd, i % 2 ? 100 : qint64(whole.size()) / 3);
            ::pwrite(fd, whole.constData(), size_t(whole.size()), 0);
        }
        if (fd >= 0)
            ::close(fd);
    });
    int decoded = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        try {
            if (!ImageFileRenderer::normalizedImage(path).isNull())
                ++decoded;
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e.filePath(), path);
            ++refused;
        }
    }
    stop = true;
    cutter.join();
    EXPECT_EQ(decoded + refused, 60);
    // Left alone, whole again, it decodes.
    EXPECT_EQ(ImageFileRenderer::normalizedImage(path).size(), picture.size());
}
