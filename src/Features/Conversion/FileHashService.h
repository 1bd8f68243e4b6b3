#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/CancellationToken.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

enum class HashAlgorithm { MD5, SHA1, SHA256, SHA512 };

struct HashAlgorithms : EnumRawValues<HashAlgorithms, HashAlgorithm> {
    static constexpr EnumText<HashAlgorithm> rawValues[] = {
        {HashAlgorithm::MD5, u"MD5"},
        {HashAlgorithm::SHA1, u"SHA-1"},
        {HashAlgorithm::SHA256, u"SHA-256"},
        {HashAlgorithm::SHA512, u"SHA-512"},
    };
};

// The four digests of one file as lower-case hexadecimal, and the bytes really read.
struct FileHashResult {
    QString md5;
    QString sha1;
    QString sha256;
    QString sha512;
    qint64 fileSize = 0;
    friend bool operator==(const FileHashResult&, const FileHashResult&) = default;
};

struct HashComparisonResult {
    bool isMatch = false;
    std::optional<HashAlgorithm> matchedAlgorithm;
    friend bool operator==(const HashComparisonResult&, const HashComparisonResult&) = default;
};

// MD5, SHA-1, SHA-256 and SHA-512 (OpenSSL) of one file in a single streamed pass of 1 MiB reads;
// memory stays flat whatever the file's size. Writes nothing.
namespace FileHashService {
// Fraction done (0…1), bytes read, expected total; called on the working thread after each
// read, only when the expected total is at least 1.
using Progress = std::function<void(double, qint64, qint64)>;

// Throws ProcessingError::unreadableFile, with the reason, for anything but a readable regular
// file (nothing there, a folder, a FIFO or a device: never waited on); FileSystemError when a
// read fails; the same unreadableFile, saying so, for a file that changed while it was read;
// OperationCancelled when cancelled.
FileHashResult computeHashes(const QString& path, const Progress& onProgress = {},
                             const CancellationToken& cancel = {});
// The same for a path held as the system's bytes; messages name the file `shownName`.
FileHashResult computeHashes(const QByteArray& nativePath, const QString& shownName, const Progress& onProgress = {},
                             const CancellationToken& cancel = {});
// Whether the pasted text (trimmed, any letter case) equals one of the digests.
HashComparisonResult compare(const QString& input, const FileHashResult& result);
} // namespace FileHashService
