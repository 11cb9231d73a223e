/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, kept behind a private Context so the
 * header needs no OpenSSL include. The constructor starts a digest, addData feeds bytes to it, and
 * hexResult finishes it and starts a new one, so one object can hash several inputs in turn.
 */
#include "core/backup/Sha256.h"

#include <QFile>

#include <openssl/evp.h>

struct Sha256::Context
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr);
}

void Sha256::addData(const char* data, qint64 size)
{
    EVP_DigestUpdate(m_context->ctx, data, size_t(size));
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx, digest, &length);
    // EVP_DigestFinal_ex leaves the context finished, so it is set up again here for the next
    // addData.
    reset();
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex();
}

QByteArray Sha256::ofFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    // A 1 MiB buffer is reused for each read; a read error gives an empty result, as an unopenable
    // file does.
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(buffer.constData(), n);
    }
    return hash.hexResult();
}
