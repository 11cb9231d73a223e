// Fuzz harness of the template stream reader: the designer opens template files from anywhere. Built with
// libFuzzer (clang -fsanitize=fuzzer) it is an ordinary fuzz target; built plainly, its main() reads every
// seed of the corpus folders given and a fixed series of mutations of each, so the test run checks them.
//
// Properties: the reader never crashes or grows without bound, a refused stream leaves the template as it
// was, and an accepted one lays out, writes and reads back to the same bytes.
#include "core/report/ReportControl.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Keeps the input that failed beside the run, for the seed corpus.
[[noreturn]] void fail(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "%s\n", what);
    QFile dump(QStringLiteral("fuzz_reportstream-failure.rep"));
    if (dump.open(QIODevice::WriteOnly)) {
        dump.write(input);
        dump.close();
    }
    std::abort();
}

int checkOne(const QByteArray& input)
{
    TReportControl before;
    before.newTable(2, 2);
    const QByteArray unchanged = before.saveToBytes();
    TReportControl c;
    c.newTable(2, 2);
    if (c.read(input) != TReportControl::ReadResult::Ok) {
        if (c.saveToBytes() != unchanged)
            fail("a refused stream changed the template", input);
        return 0;
    }
    c.layout();
    // Text bytes that are no GBK are read as replacement characters and written as '?', so the first
    // writing may differ from the input; from there on a template must read back to the same bytes.
    const QByteArray once = c.saveToBytes();
    TReportControl second;
    if (second.read(once) != TReportControl::ReadResult::Ok)
        fail("a written template does not read back", input);
    const QByteArray twice = second.saveToBytes();
    TReportControl third;
    if (third.read(twice) != TReportControl::ReadResult::Ok || third.saveToBytes() != twice)
        fail("a template read and written again changes", input);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_reportstream";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    return checkOne(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

#ifndef VUZAZO_LIBFUZZER
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::mt19937 random(20261213);
    int runs = 0;
    for (int a = 1; a < argc; ++a) {
        const QDir dir(QString::fromLocal8Bit(argv[a]));
        for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray seed = f.readAll();
            checkOne(seed);
            ++runs;
            // Flipped bytes, cut tails and large counts written over fields.
            for (int i = 0; i < 400 && !seed.isEmpty(); ++i) {
                QByteArray m = seed;
                const int kind = int(random() % 4);
                const qsizetype at = qsizetype(random() % quint32(m.size()));
                if (kind == 0) {
                    m[at] = char(random());
                } else if (kind == 1) {
                    m.truncate(at);
                } else if (kind == 2 && at + 4 <= m.size()) {
                    const quint32 big = (random() % 2) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
                    std::memcpy(m.data() + at, &big, 4);
                } else {
                    for (int k = 0; k < 8; ++k)
                        m[qsizetype(random() % quint32(m.size()))] = char(random());
                }
                checkOne(m);
                ++runs;
            }
        }
    }
    std::printf("%d inputs read\n", runs);
    return runs > 0 ? 0 : 1;
}
#endif
