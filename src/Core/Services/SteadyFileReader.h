#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/ProcessingError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>

// A picked file read from start to end in bounded steps and held to what it was when it was
// opened (or when it was picked): its size and its modification time. A file that ends early,
// runs on past that size or is rewritten while it is read fails with
// ProcessingError::unreadableFile naming the file and saying it changed while it was read, so
// no torn copy, member or digest is taken for the file. Opening refuses what RegularFileInput
// refuses (FIFOs and devices are never waited on). Any thread; one reader per thread.
class SteadyFileReader {
public:
    // `shownName` is the name messages give (the user's own name for a working copy; the
    // file's own name when empty). `expectedSize`: the size the file had when it was picked;
    // a file of another size now has changed since.
    explicit SteadyFileReader(const QString& path, const QString& shownName = {},
                              std::optional<qint64> expectedSize = std::nullopt);
    SteadyFileReader(const QByteArray& nativePath, const QString& shownName,
                     std::optional<qint64> expectedSize = std::nullopt);

    // The size the whole read must come to.
    qint64 size() const { return m_size; }
    // The bytes read (or moved) so far.
    qint64 position() const { return m_position; }
    int descriptor() const { return m_file.get(); }

    // Up to `length` bytes into `into`; 0 once the whole size has been read and the file was
    // found as it was at the start. Throws the change, or RegularFileInput's refusal naming the
    // file when a read fails.
    qint64 read(char* into, qint64 length);
    // Moves up to `length` bytes to the end of the open file `output` (in the kernel where the
    // file systems allow it, else through a buffer of bufferBytes); 0 as read() gives it. A
    // write that fails throws FileSystemError about `outputPath` with the system's errno (ENOSPC
    // for a full disk).
    qint64 copyTo(int output, qint64 length, const QString& outputPath);
    // Moves the rest to `output` in steps of stepBytes, checking `cancel` and telling
    // `progress(bytesSoFar, size)` after each step.
    void copyAllTo(int output, const QString& outputPath, const CancellationToken& cancel = {},
                   const std::function<void(qint64, qint64)>& progress = {});

    // The error of a file that changed while it was read.
    static ProcessingError changedError(const QString& path, const QString& shownName);
    // The whole file in memory, refused (unreadableFile naming it) when it holds more than
    // `maxBytes`; throws as read() does.
    static QByteArray readAll(const QString& path, qint64 maxBytes, const QString& shownName = {});
    // Copies the regular file `from` to the new file `to`, written under a hidden temporary name
    // beside it and renamed into place only when whole (never over what is at `to`); a cancel
    // between steps throws OperationCancelled. Throws what the reader throws, and
    // FileSystemError about `to` when writing fails (EEXIST when the name is taken); nothing is
    // left behind then.
    static void copyFile(const QString& from, const QString& to, const QString& shownName = {},
                         const CancellationToken& cancel = {},
                         const std::function<void(qint64, qint64)>& progress = {});

    static constexpr qint64 bufferBytes = 128 << 10;
    static constexpr qint64 stepBytes = 1 << 20;

private:
    void open(const QByteArray& nativePath, std::optional<qint64> expectedSize);
    // At the end of the size: nothing follows, and the file is as it was at the start.
    void checkEnd();
    [[noreturn]] void changed() const;

    QString m_path;
    QString m_shownName;
    FileDescriptor m_file;
    struct stat m_opened {};
    qint64 m_size = 0;
    qint64 m_position = 0;
    bool m_checked = false;
    bool m_kernelCopy = true;
    QByteArray m_buffer;
};
