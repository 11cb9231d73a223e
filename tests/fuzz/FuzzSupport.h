#pragma once

// What the harnesses share: the application object libFuzzer's main does not make, and the plain main of the
// ordinary builds, which runs every file of the folders (or the files) named on the command line once, as
// the tests do with the seed corpus.

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

namespace Fuzz {

inline void application(const char* programName)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline int runFiles(int argc, char** argv, const std::function<int(const QByteArray&)>& runOne)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QStringList paths;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files);
            while (it.hasNext())
                paths << it.next();
        } else {
            paths << arg;
        }
        for (const QString& p : paths) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            runOne(f.read(16 * 1024 * 1024));
            ++files;
        }
    }
    std::printf("%d inputs\n", files);
    return files > 0 ? 0 : 1;
}

} // namespace Fuzz
