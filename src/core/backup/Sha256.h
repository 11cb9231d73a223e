#pragma once

#include <QByteArray>

#include <memory>

class QString;

// SHA-256 through OpenSSL, which uses the processor's SHA instructions where there are any: the checksum of
// every archive volume is taken while it is written and again before it is read, so its speed is the
// backup's.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void reset();
    void addData(const char* data, qint64 size);
    // The digest in lower-case hex; the hash starts again after it.
    QByteArray hexResult();

    // The hex digest of a file, empty when it cannot be read.
    static QByteArray ofFile(const QString& path);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
