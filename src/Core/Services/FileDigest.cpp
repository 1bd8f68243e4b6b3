/*
 * Runs one OpenSSL digest: the constructor starts it, add() feeds it in pieces and hex() finishes
 * it and returns the text. How the data is split does not matter, only the order of the bytes.
 * Since hex() ends the calculation, it comes last.
 */
#include "Core/Services/FileDigest.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <stdexcept>

namespace {
const EVP_MD* digestAlgorithm(FileDigest::Algorithm algorithm)
{
    switch (algorithm) {
    case FileDigest::Algorithm::md5:
        return EVP_md5();
    case FileDigest::Algorithm::sha1:
        return EVP_sha1();
    case FileDigest::Algorithm::sha256:
        return EVP_sha256();
    case FileDigest::Algorithm::sha512:
        return EVP_sha512();
    }
    return nullptr;
}
} // namespace

FileDigest::FileDigest(Algorithm algorithm) : m_context(EVP_MD_CTX_new())
{
    const EVP_MD* md = digestAlgorithm(algorithm);
    // The destructor does not run for a constructor that throws, so the context is freed here;
    // freeing null does nothing.
    if (!m_context || !md || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), md, nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
        throw std::runtime_error("digest unavailable");
    }
}

FileDigest::~FileDigest()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void FileDigest::add(QByteArrayView data)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data.data(), size_t(data.size()));
}

QString FileDigest::hex()
{
    // Sized for the longest digest; `length` tells how much is used. SHA-256 fills 32 bytes,
    // giving 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length) != 1)
        throw std::runtime_error("digest failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex());
}
