/*
 * Reads a regular file once from start to end and throws if its size or time changes on the way.
 * open() records both; read() and copyTo() share m_position, hand out at most the recorded size
 * and return 0 at the end, once checkEnd() has compared the file with the record. copyAllTo(),
 * readAll() and copyFile() are built on these two. Callers have to go on until the 0, as the final
 * check runs just there.
 */
#include "Core/Services/SteadyFileReader.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/RegularFileInput.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SteadyFileReader::SteadyFileReader(const QString& path, const QString& shownName, std::optional<qint64> expectedSize)
    : m_path(path), m_shownName(shownName.isEmpty() ? QFileInfo(path).fileName() : shownName)
{
    open(QFile::encodeName(path), expectedSize);
}

SteadyFileReader::SteadyFileReader(const QByteArray& nativePath, const QString& shownName,
                                   std::optional<qint64> expectedSize)
    : m_path(QFile::decodeName(nativePath)),
      m_shownName(shownName.isEmpty() ? QFileInfo(QFile::decodeName(nativePath)).fileName() : shownName)
{
    open(nativePath, expectedSize);
}

void SteadyFileReader::open(const QByteArray& nativePath, std::optional<qint64> expectedSize)
{
    m_file = RegularFileInput::open(nativePath, m_shownName, &m_opened);
    m_size = qint64(m_opened.st_size);
    // A size the caller saw earlier extends the check back to that moment: a difference means the
    // file changed before it was opened.
    if (expectedSize && *expectedSize != m_size)
        changed();
    // Read once from the start to the end: the kernel may read further ahead.
    ::posix_fadvise(m_file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

ProcessingError SteadyFileReader::changedError(const QString& path, const QString& shownName)
{
    return ProcessingError::unreadableFile(path).withReason(
        AppLocalization::format(QStringLiteral("file-input.changed.format"), {shownName}));
}

void SteadyFileReader::changed() const
{
    throw changedError(m_path, m_shownName);
}

void SteadyFileReader::checkEnd()
{
    if (m_checked)
        return;
    char probe = 0;
    for (;;) {
        // Asks for one byte past the recorded end: with size 10 that is offset 10, where an
        // unchanged file has nothing. pread leaves the read position alone.
        const ssize_t got = ::pread(m_file.get(), &probe, 1, off_t(m_size));
        if (got > 0)
            changed(); // it grew
        if (got == 0)
            break;
        if (errno != EINTR)
            throw RegularFileInput::refusal(m_path, m_shownName, errno);
    }
    struct stat now {};
    if (::fstat(m_file.get(), &now) != 0)
        throw RegularFileInput::refusal(m_path, m_shownName, errno);
    // The time catches a rewrite that kept the size, which the probe cannot see.
    if (qint64(now.st_size) != m_size || now.st_mtim.tv_sec != m_opened.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != m_opened.st_mtim.tv_nsec)
        changed();
    m_checked = true;
}

qint64 SteadyFileReader::read(char* into, qint64 length)
{
    if (m_position >= m_size) {
        checkEnd();
        return 0;
    }
    // Bytes added past the recorded size are not handed out: at 8 of 10, a request for 4096
    // becomes 2. length must be above 0, or the empty read below would pass for an early end.
    const qint64 wanted = std::min(length, m_size - m_position);
    for (;;) {
        const ssize_t got = ::read(m_file.get(), into, size_t(wanted));
        if (got > 0) {
            m_position += got;
            return got;
        }
        if (got == 0)
            changed(); // it ended before the size it had
        if (errno != EINTR)
            throw RegularFileInput::refusal(m_path, m_shownName, errno);
    }
}

qint64 SteadyFileReader::copyTo(int output, qint64 length, const QString& outputPath)
{
    if (m_position >= m_size) {
        checkEnd();
        return 0;
    }
    const qint64 wanted = std::min(length, m_size - m_position);
    while (m_kernelCopy) {
        // Null offsets make the kernel use and advance both files' own positions, so the fallback
        // below goes on where this stopped.
        const ssize_t moved = ::copy_file_range(m_file.get(), nullptr, output, nullptr, size_t(wanted), 0);
        if (moved > 0) {
            m_position += moved;
            return moved;
        }
        if (moved == 0)
            changed();
        if (errno == EINTR)
            continue;
        // With these codes the buffer takes over, for later calls too, as when the two files lie
        // on different file systems; other codes are reported against the output.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            throw FileSystemError::fromErrno(errno, outputPath);
        m_kernelCopy = false;
    }
    if (m_buffer.isEmpty())
        m_buffer.resize(qsizetype(bufferBytes));
    const qint64 got = read(m_buffer.data(), std::min<qint64>(wanted, m_buffer.size()));
    // write() may take less than it is offered. A 0 is reported as EIO, since retrying could loop
    // without end.
    for (qint64 written = 0; written < got;) {
        const ssize_t put = ::write(output, m_buffer.constData() + written, size_t(got - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw FileSystemError::fromErrno(put < 0 ? errno : EIO, outputPath);
        written += put;
    }
    return got;
}

void SteadyFileReader::copyAllTo(int output, const QString& outputPath, const CancellationToken& cancel,
                                 const std::function<void(qint64, qint64)>& progress)
{
    for (;;) {
        cancel.throwIfCancelled();
        qint64 step = 0;
        // Cancellation and progress come once per full step, so a file of two and a half steps
        // reports twice; the last part returns without a report.
        while (step < stepBytes) {
            const qint64 moved = copyTo(output, stepBytes - step, outputPath);
            if (moved == 0)
                return;
            step += moved;
        }
        if (progress)
            progress(m_position, m_size);
    }
}

QByteArray SteadyFileReader::readAll(const QString& path, qint64 maxBytes, const QString& shownName)
{
    SteadyFileReader reader(path, shownName);
    // Checked before the buffer is allocated, so the limit also bounds the memory used.
    if (reader.size() > maxBytes)
        throw ProcessingError::unreadableFile(path);
    QByteArray bytes(qsizetype(reader.size()), Qt::Uninitialized);
    qint64 at = 0;
    // Once the buffer is full, one more call with length 0 reaches the end check and returns 0.
    while (const qint64 got = reader.read(bytes.data() + at, reader.size() - at))
        at += got;
    return bytes;
}

void SteadyFileReader::copyFile(const QString& from, const QString& to, const QString& shownName,
                                const CancellationToken& cancel, const std::function<void(qint64, qint64)>& progress)
{
    // The source is opened first, so a refused one costs no temporary file. commit() is reached
    // after the end check has passed; a throw or a cancellation skips it.
    SteadyFileReader reader(from, shownName);
    OutputLeftovers::HiddenFile temporary(to);
    reader.copyAllTo(temporary.descriptor(), to, cancel, progress);
    temporary.commit();
}
