/*
 * Checks CellText's conversions and XmlScanner with Qt Test's data-driven slots. Each _data slot
 * declares columns and named rows, and the slot of the same name fetches one row per run and
 * compares it with the result. CellText is checked on number text from stored values, on format
 * codes and built-in format ids, on serials turned into dates and times, and on _xHHHH_
 * unescaping. The scanner gets its bytes through a reader callback in pieces of different sizes.
 * Its refusals are checked by pulling tokens until Invalid or EndDocument.
 */
#include "core/sheet/CellText.h"
#include "core/sheet/XmlScanner.h"

#include <QtTest>

using CellText::FormatKind;

// Numbers read as typed, date serials in both date systems, and number formats told apart.
class TestCellText : public QObject
{
    Q_OBJECT

private slots:
    // Stored text is parsed and written back without trailing zeros or binary noise, so
    // 1234.4999999999998 gives 1234.5 and 0.30000000000000004 gives 0.3. A twelve-digit record
    // number keeps every digit. 1E+020 is written out as 21 digits, while 1.5E+300 and 2.5E-12
    // keep their exponent. Unparsable or empty input gives empty text.
    void storedNumbers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("42") << "42";
        QTest::newRow("decimal") << QByteArray("1234.5") << "1234.5";
        QTest::newRow("binary noise") << QByteArray("1234.4999999999998") << "1234.5";
        QTest::newRow("seventeen digits") << QByteArray("0.30000000000000004") << "0.3";
        QTest::newRow("padded") << QByteArray("1234.50") << "1234.5";
        QTest::newRow("exponent") << QByteArray("1.2345E3") << "1234.5";
        QTest::newRow("three-digit exponent") << QByteArray("1E+020") << "100000000000000000000";
        QTest::newRow("small") << QByteArray("1E-006") << "0.000001";
        QTest::newRow("negative") << QByteArray("-7") << "-7";
        QTest::newRow("negative zero") << QByteArray("-0") << "0";
        QTest::newRow("huge") << QByteArray("1.5E+300") << "1.5E+300";
        QTest::newRow("tiny") << QByteArray("2.5E-12") << "2.5E-12";
        QTest::newRow("record number") << QByteArray("200903250001") << "200903250001";
        QTest::newRow("not a number") << QByteArray("abc") << "";
        QTest::newRow("empty") << QByteArray("") << "";
    }
    void storedNumbers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        QCOMPARE(CellText::numberFromStored(stored), text);
    }

    // A code is classed by its date and time letters. The quoted d in the [Red] code and the
    // quoted TRUE/FALSE sections still give General, while the [$-804] prefix and the Chinese
    // literals, quoted or escaped, still give Date. [h] gives Duration, date and time letters
    // together give DateTime, and @ alone gives Text.
    void formats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("general") << "General" << int(FormatKind::General);
        QTest::newRow("fixed") << "0.00" << int(FormatKind::General);
        QTest::newRow("scientific") << "0.00E+00" << int(FormatKind::General);
        QTest::newRow("iso date") << "yyyy\\-mm\\-dd" << int(FormatKind::Date);
        QTest::newRow("chinese date") << "[$-804]yyyy\"年\"m\"月\"d\"日\";@" << int(FormatKind::Date);
        QTest::newRow("escaped chinese") << "yyyy\\年m\\月d\\日" << int(FormatKind::Date);
        QTest::newRow("date time") << "yyyy-mm-dd hh:mm:ss" << int(FormatKind::DateTime);
        QTest::newRow("time") << "hh:mm" << int(FormatKind::Time);
        QTest::newRow("am pm") << "h:mm AM/PM" << int(FormatKind::Time);
        QTest::newRow("elapsed") << "[h]:mm:ss" << int(FormatKind::Duration);
        QTest::newRow("month name") << "mmmm" << int(FormatKind::Date);
        QTest::newRow("colour and quoted d") << "[Red]0\" days\"" << int(FormatKind::General);
        QTest::newRow("boolean") << "\"TRUE\";\"TRUE\";\"FALSE\"" << int(FormatKind::General);
        QTest::newRow("text") << "@" << int(FormatKind::Text);
    }
    void formats()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(CellText::formatKind(code)), kind);
    }

    // Built-in ids are classed without any format code.
    void builtinFormats()
    {
        QCOMPARE(CellText::builtinFormatKind(0), FormatKind::General);
        QCOMPARE(CellText::builtinFormatKind(14), FormatKind::Date);
        QCOMPARE(CellText::builtinFormatKind(22), FormatKind::DateTime);
        QCOMPARE(CellText::builtinFormatKind(20), FormatKind::Time);
        QCOMPARE(CellText::builtinFormatKind(31), FormatKind::Date); // yyyy"年"m"月"d"日" in Chinese Excel
        QCOMPARE(CellText::builtinFormatKind(49), FormatKind::Text);
    }

    // In the 1900 system serial 1 is 1900-01-01, and 60 is the 1900-02-29 that spreadsheets count,
    // with 59 and 61 on either side of it. The 1904 system starts at 0 = 1904-01-01, so the same
    // day is 1462 lower (39897 against 38435). Negative serials and those past 2958465
    // (9999-12-31) fall back to plain number text.
    void serials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        const int date = int(FormatKind::Date);
        QTest::newRow("1900") << 39897.0 << date << false << "2009-03-25";
        QTest::newRow("1904") << 38435.0 << date << true << "2009-03-25";
        QTest::newRow("1904 epoch") << 0.0 << date << true << "1904-01-01";
        QTest::newRow("before the phantom day") << 59.0 << date << false << "1900-02-28";
        QTest::newRow("phantom day") << 60.0 << date << false << "1900-02-29";
        QTest::newRow("after the phantom day") << 61.0 << date << false << "1900-03-01";
        QTest::newRow("first day") << 1.0 << date << false << "1900-01-01";
        // The fraction 0.4244444445 of a day is 36672 seconds, which is 10:11:12. The Date kind
        // drops it.
        QTest::newRow("date of a date-time") << 39897.4244444445 << date << false << "2009-03-25";
        QTest::newRow("date time") << 39897.4244444445 << int(FormatKind::DateTime) << false << "2009-03-25 10:11:12";
        // 0.999999999 of a day is 86399.99991 seconds, which rounds to 86400 and carries into the
        // next day.
        QTest::newRow("rounds up to midnight")
            << 39897.999999999 << int(FormatKind::DateTime) << false << "2009-03-26 00:00:00";
        // 0.4375 × 24 = 10.5 hours. A Duration keeps counting hours past 24, so 1.5 days gives
        // 36:00:00.
        QTest::newRow("time") << 0.4375 << int(FormatKind::Time) << false << "10:30:00";
        QTest::newRow("elapsed") << 1.5 << int(FormatKind::Duration) << false << "36:00:00";
        QTest::newRow("negative") << -1.0 << date << false << "-1";
        QTest::newRow("past 9999") << 3000000.0 << date << false << "3000000";
        QTest::newRow("last day") << 2958465.0 << date << false << "9999-12-31";
    }
    void serials()
    {
        QFETCH(double, serial);
        QFETCH(int, kind);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        QCOMPARE(CellText::serialText(serial, FormatKind(kind), date1904), text);
    }

    // _x005F_ decodes to an underscore and the rest is not decoded again, so a literal _x000D_
    // survives. Sequences with letters that are not hex stay as written.
    void escapes()
    {
        QCOMPARE(CellText::unescapeXmlString(QStringLiteral("a_x000D_b")), QStringLiteral("a\rb"));
        QCOMPARE(CellText::unescapeXmlString(QStringLiteral("_x005F_x000D_")), QStringLiteral("_x000D_"));
        QCOMPARE(CellText::unescapeXmlString(QStringLiteral("my_xyz_name")), QStringLiteral("my_xyz_name"));
        QCOMPARE(CellText::unescapeXmlString(QStringLiteral("_x00G0_")), QStringLiteral("_x00G0_"));
    }

    // The scanner gives the same tokens whatever the size of the pieces the input arrives in.
    void scannerChunks_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("one byte") << 1;
        QTest::newRow("three bytes") << 3;
        QTest::newRow("whole") << 100000;
    }
    void scannerChunks()
    {
        QFETCH(int, piece);
        // The input holds what must survive any split: a prefixed root, a quoted > inside an
        // attribute, an xmlns:r declaration, named references, decimal and hex references, an
        // empty element, CDATA, and a CRLF line end.
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<!-- note -->"
                               "<x:root xmlns:x=\"urn:a\" xmlns:r=\"urn:r\" r=\"a>b\" q=\"it's\">"
                               "<t xml:space=\"preserve\"> a &lt;&amp;&gt; &#26723;&#x6848; </t>"
                               "<e/><![CDATA[<raw&>]]><t>x\r\ny</t></x:root>";
        qsizetype at = 0;
        // Each call gives at most max bytes, capped by piece and by what remains, so piece 1 feeds
        // one byte per call. Returning 0 ends the input.
        XmlScanner scanner([&](char* data, qint64 max) {
            const qint64 n = qMin<qint64>(qMin<qint64>(max, piece), xml.size() - at);
            std::memcpy(data, xml.constData() + at, size_t(n));
            at += qsizetype(n);
            return n;
        });
        QStringList tokens;
        for (;;) {
            const auto t = scanner.next();
            if (t == XmlScanner::EndDocument)
                break;
            QVERIFY2(t != XmlScanner::Invalid, qPrintable(scanner.errorString()));
            // Only start, end and non-blank text tokens are recorded. A start token carries its r
            // attribute, which is empty where the element has none.
            if (t == XmlScanner::StartElement)
                tokens << "<" + QString::fromUtf8(scanner.name()) + " r=" + QString::fromUtf8(scanner.attribute("r"));
            else if (t == XmlScanner::EndElement)
                tokens << "/" + QString::fromUtf8(scanner.name());
            else if (!scanner.text().trimmed().isEmpty())
                tokens << "'" + QString::fromUtf8(scanner.text()) + "'";
        }
        // The root reports its local name and only its own r="a>b", not xmlns:r. The references
        // decode to < & > and the two numeric characters. CDATA comes through raw, and \r\n
        // becomes \n.
        QCOMPARE(tokens, QStringList({"<root r=a>b", "<t r=", "' a <&> 档案 '", "/t", "<e r=", "/e", "'<raw&>'",
                                      "<t r=", "'x\ny'", "/t", "/root"}));
    }

    // Each input must end in Invalid with a message: a DOCTYPE that defines an entity, an entity
    // outside XML's predefined five, input that ends inside a tag, an unquoted attribute value,
    // and a reference to code point 0.
    void scannerRefuses_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("doctype") << QByteArray("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>");
        QTest::newRow("unknown entity") << QByteArray("<x>&nbsp;</x>");
        QTest::newRow("open tag") << QByteArray("<x a=\"1");
        QTest::newRow("bad attribute") << QByteArray("<x a=1>");
        QTest::newRow("null reference") << QByteArray("<x>&#0;</x>");
    }
    void scannerRefuses()
    {
        QFETCH(QByteArray, xml);
        qsizetype at = 0;
        XmlScanner scanner([&](char* data, qint64 max) {
            const qint64 n = qMin<qint64>(max, xml.size() - at);
            std::memcpy(data, xml.constData() + at, size_t(n));
            at += qsizetype(n);
            return n;
        });
        XmlScanner::Token t;
        // The guard stops the loop after 100 tokens, so a scanner that never ends fails the test
        // instead of hanging.
        int guard = 0;
        do {
            t = scanner.next();
        } while (t != XmlScanner::Invalid && t != XmlScanner::EndDocument && ++guard < 100);
        QCOMPARE(t, XmlScanner::Invalid);
        QVERIFY(!scanner.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCellText)
#include "tst_celltext.moc"
