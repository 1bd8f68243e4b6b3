#pragma once

#include <QByteArrayView>
#include <QString>

// One running digest through OpenSSL, whose implementations use the processor's SHA
// instructions (several times faster than Qt's own here). Throws std::runtime_error when the
// algorithm is unavailable or the digest cannot be finished.
class FileDigest {
public:
    enum class Algorithm { md5, sha1, sha256, sha512 };

    explicit FileDigest(Algorithm algorithm);
    ~FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    void add(QByteArrayView data);
    // Lower-case hexadecimal; the digest is finished afterwards.
    QString hex();

private:
    void* m_context;
};
