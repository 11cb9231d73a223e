// Fuzz harness of the find-condition builder: whatever a user types into a find dialog (relation, value, year,
// month, a pop-up's key and text), for every find kind and value kind. A condition the builder accepts is
// one SQL expression that SQLite prepares and runs as it is: the typed text never leaves its quotes.
//
// Input: byte 0 picks the find kind, byte 1 the value kind; the rest is the typed fields, split at '\1'.
#include "FuzzSupport.h"

#include "core/find/FindCondition.h"

#include <sqlite3.h>

#include <cstdint>

namespace {

sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        if (sqlite3_open(":memory:", &h) != SQLITE_OK ||
            sqlite3_exec(h,
                         "CREATE TABLE T (F TEXT, G TEXT, N REAL, D TEXT);"
                         "CREATE TABLE S (F TEXT, G TEXT, N REAL, D TEXT);"
                         "INSERT INTO T VALUES ('档案', 'a_b%', 12.5, '2009-03-25');"
                         "INSERT INTO S VALUES ('档案', 'x', 7, '2009-03-25')",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            __builtin_trap();
        return h;
    }();
    return db;
}

const char* const Kinds[] = {"T",  "Y",   "D",   "DLS", "DT",  "LDT", "DSF", "DS", "B",  "BLS", "S",
                             "ES", "ELS", "ESB", "BS",  "LBS", "BF",  "BT",  "LS", "LT", "",    "X"};

// The screen's side of a field: names and sub-queries as a designer writes them, around the typed column.
TFieldsData fieldFor(const QString& code, FieldKind kind)
{
    const QString column = kind == FieldKind::Number ? QStringLiteral("N")
                           : kind == FieldKind::Date ? QStringLiteral("D")
                                                     : QStringLiteral("F");
    TFieldsData f(column, QStringLiteral("字段"), kind);
    f.findKind = code;
    f.tablePrefix = QStringLiteral("A");
    // The kinds that close a sub-query opened by the field name.
    if (code == QLatin1String("LS") || code == QLatin1String("BLS") || code == QLatin1String("LT") ||
        code == QLatin1String("LDT") || code == QLatin1String("ELS"))
        f.fieldName = QStringLiteral("F IN (SELECT S.F FROM S WHERE S.") + column;
    if (code == QLatin1String("DLS")) {
        f.tablePrefix.clear();
        f.fieldName = QStringLiteral("A.F IN (SELECT S.F FROM S WHERE");
        f.findText = QStringLiteral("S.G");
    }
    if (code == QLatin1String("LBS"))
        f.fieldName = QStringLiteral("A.F IN (SELECT S.F FROM S WHERE ");
    if (code == QLatin1String("Y"))
        f.findText = QStringLiteral("年月");
    if (code == QLatin1String("B") || code == QLatin1String("BLS"))
        f.findText = QStringLiteral("档案;文书");
    if (code == QLatin1String("DS")) {
        f.findText = QStringLiteral("F");
        f.subTable = QStringLiteral("S");
        f.subResult = QStringLiteral("F");
        f.subWhere = QStringLiteral("S.G");
    }
    if (code == QLatin1String("ES") || code == QLatin1String("ESB"))
        f.findText = QStringLiteral("G");
    return f;
}

int runOne(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return 0;
    const QString code = QString::fromLatin1(Kinds[quint8(bytes[0]) % (sizeof Kinds / sizeof Kinds[0])]);
    const auto kind = FieldKind(quint8(bytes[1]) % 3);
    const QList<QByteArray> parts = bytes.mid(2).split('\1');
    auto part = [&](int i) { return i < parts.size() ? QString::fromUtf8(parts[i]) : QString(); };
    FindCondition::Entry entry;
    entry.op = part(0);
    entry.value = part(1);
    entry.year = part(2);
    entry.month = part(3);
    entry.key = part(4);
    entry.keyValue = part(5);
    // A pop-up of BS, LBS and BF hands back a piece of SQL written by the screen's designer, not typed.
    if (code == QLatin1String("BS") || code == QLatin1String("BF"))
        entry.key = entry.key.isEmpty() ? QString() : QStringLiteral("A.G = 'x'@弹出");
    if (code == QLatin1String("LBS"))
        entry.key = entry.key.isEmpty() ? QString() : QStringLiteral("S.G = 'x'");
    const TFieldsData field = fieldFor(code, kind);
    const FindCondition::Result r = FindCondition::build(field, entry);
    FindCondition::displayValue(field, entry);
    if (!r.ok)
        return 0;

    const QByteArray sql = "SELECT count(*) FROM T AS A WHERE " + r.condition.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(database(), sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        std::fprintf(stderr, "not one expression: %s\n%s\n", sql.constData(), sqlite3_errmsg(database()));
        __builtin_trap();
    }
    const bool rest = tail && QByteArray(tail).trimmed().size() > 0;
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rest || rc != SQLITE_ROW) {
        std::fprintf(stderr, "statement does not run as one: %s\n%s\n", sql.constData(), sqlite3_errmsg(database()));
        __builtin_trap();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::application("fuzz_findcondition");
    return runOne(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

#ifndef VUZAZO_LIBFUZZER // built for libFuzzer, which brings its own main
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Fuzz::runFiles(argc, argv, runOne);
}
#endif
