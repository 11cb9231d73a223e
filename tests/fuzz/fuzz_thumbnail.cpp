// Fuzz harness for the picture reader of the attachment lists: any bytes under a picture's name must give a
// small picture or none, within bounded memory, and never crash.
//
// Built with libFuzzer (clang -fsanitize=fuzzer) it fuzzes; built plainly it runs every file named on the
// command line (or every file of the folders named), as the tests do with the seed corpus.
#include "FuzzSupport.h"

#include "core/archive/Thumbnails.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

namespace {

QCoreApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_thumbnail";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app;
}

int runOne(const QByteArray& bytes)
{
    static QTemporaryDir dir;
    // The extension decides nothing (the reader looks at the bytes); try both names the lists accept.
    for (const char* name : {"f.jpg", "f.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
        f.close();
        const QImage image = ThumbnailCache::make(path, QSize(64, 48));
        if (!image.isNull() && (image.width() > 64 || image.height() > 48))
            __builtin_trap();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    return runOne(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

#ifndef VUZAZO_LIBFUZZER // built for libFuzzer, which brings its own main
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Fuzz::runFiles(argc, argv, runOne);
}
#endif
