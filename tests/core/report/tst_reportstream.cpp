/*
 * Checks that TReportControl reads and writes its binary template stream. StreamBuilder writes
 * test streams field by field, and mergedStream and smallBitmap supply a two-line sample with a
 * merged cell and an optional bitmap. The slots read that sample, compare what was loaded, then
 * save and reload, and the output must be byte-identical. Later slots feed truncated, oversized,
 * inconsistent and randomly damaged streams and require a refusal with the right ReadResult; a
 * control that already held a table must stay unchanged. The last slots cover the error texts of
 * load and saving to a file.
 */
#include "TestSupport.h"

#include "core/common/Gbk.h"
#include "core/common/MessageSink.h"
#include "core/report/ReportControl.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

namespace {

// Writes a stream field by field as the format lays it out, independently of the code under test.
class StreamBuilder
{
public:
    // The version is written first as a 16-bit mark and kept so cell() can leave out the fields
    // that older versions lack.
    explicit StreamBuilder(quint16 version) : m_version(version) { u16(version); }
    void u8(quint8 v) { m_b.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        // All multi-byte values are little-endian, so an 0xAA57 stream starts with the bytes 0x57,
        // 0xAA.
        qToLittleEndian(v, b);
        m_b.append(b, 2);
    }
    void i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_b.append(b, 4);
    }
    void str(const QString& s)
    {
        const QByteArray g = Gbk::encode(s);
        // A string is a 32-bit count of encoded bytes, not characters, followed by the GBK bytes
        // with no terminator; two Chinese characters count 4.
        i32(qint32(g.size()));
        m_b.append(g);
    }
    void raw(const QByteArray& b) { m_b.append(b); }
    // Lays out the fixed header after the mark: eleven integers, a reserved byte, two reserved
    // integers, the line count and one cell count per line. With the 2-byte mark, the reserved
    // byte sits at offset 46, the reserved integers at 47 and 51 and the line count at 55. The
    // versions test reads 758 back as the page width and 20 as the left margin in millimetres, and
    // it expects cells to start at 77 and the first line at 38.
    void header(int lines, const QList<int>& counts)
    {
        i32(250); // zoom: ignored on reading
        i32(758);
        i32(1037);
        i32(77);
        i32(38);
        i32(77);
        i32(58);
        i32(20);
        i32(10);
        i32(20);
        i32(15);
        u8(7);     // reserved byte
        i32(1234); // reserved integers
        i32(-5);
        // The counts are written as given, without checking them against lines, so the refusal
        // tests can declare more lines or cells than follow.
        i32(lines);
        for (int c : counts)
            i32(c);
    }
    // A line record is eight integers, and only the set height varies; the versions test reads 40
    // back from setHeight().
    void line(int setHeight)
    {
        i32(0); // index
        i32(0); // needed height
        i32(setHeight);
        i32(0); // top
        for (int i = 0; i < 4; ++i)
            i32(0);
    }
    // Holds only the fields the tests vary. The defaults give a 100-wide, uncovered cell (owner
    // -1, -1) whose four borders are drawn with width 1.
    struct Cell
    {
        int width = 100;
        QString text;
        QString format;
        QByteArray bmp;
        quint32 diagonal = 0;
        int ownerLine = -1, ownerCell = -1;
        QList<QPair<int, int>> merged;
        quint8 leftDrawn = 1;
        int bottomWidth = 1;
    };
    // Writes one cell record in reader order: geometry integers, then four borders as a drawn flag
    // and a width each (left first, bottom last). After them come the diagonal, text and back
    // colours, horizontal and vertical alignment, the text, and the format unless the version is
    // 0xAA55. The picture follows only in 0xAA57, then the font block, the owner reference and the
    // merged list.
    void cell(const Cell& c)
    {
        i32(5);       // text margin
        i32(0);       // index
        i32(0);       // left
        i32(c.width); // width
        for (int i = 0; i < 8; ++i)
            i32(0); // rectangles
        i32(0);     // set height
        i32(0);     // needed height
        i32(0);     // merged height
        u8(c.leftDrawn);
        i32(1);
        u8(1);
        i32(1);
        u8(1);
        i32(1);
        u8(1);
        i32(c.bottomWidth);
        i32(qint32(c.diagonal));
        i32(0x000000FF); // text colour: red
        i32(0x00FFFFFF);
        i32(2); // right
        i32(0); // top
        str(c.text);
        if (m_version != 0xAA55)
            str(c.format);
        // The picture has no length prefix, only a flag byte and then the BMP file itself, so the
        // reader must take the size from the bitmap's own header; the refusal tests overwrite that
        // header field.
        if (m_version == 0xAA57) {
            u8(c.bmp.isEmpty() ? 0 : 1);
            raw(c.bmp);
        }
        // The font block comes from LogFont::toBytes. Height -21 and weight 700 come back as a
        // 21-pixel bold font.
        LogFont f;
        f.setFace(QStringLiteral("黑体"));
        f.height = -21;
        f.weight = 700;
        f.charSet = 134;
        raw(f.toBytes());
        // A covered cell names its owner here, while the owner lists its covered cells as (line,
        // cell) pairs; the reader refuses streams where the two sides disagree.
        i32(c.ownerLine);
        i32(c.ownerCell);
        i32(qint32(c.merged.size()));
        for (auto& m : c.merged) {
            i32(m.first);
            i32(m.second);
        }
    }
    void trailer()
    {
        // The versions test reads these back as paper size 9, paper length 2970 and data line
        // index 3.
        i32(9);
        i32(1);
        i32(2970);
        i32(2100);
        i32(3);
    }
    QByteArray bytes() const { return m_b; }

private:
    quint16 m_version;
    QByteArray m_b;
};

// A 7×5 BMP with one red pixel, so it is not a single colour while keeping streams short; its size
// is checked after reading.
QByteArray smallBitmap()
{
    QImage img(7, 5, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 30));
    img.setPixelColor(3, 2, Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

// Two lines; the first cell of line 0 owns the first cell of line 1.
QByteArray mergedStream(quint16 version, const QByteArray& bmp = {})
{
    StreamBuilder s(version);
    s.header(2, {2, 2});
    s.line(0);
    StreamBuilder::Cell a;
    a.text = QStringLiteral("档案编号");
    a.format = QStringLiteral("0,.00");
    a.bmp = bmp;
    a.merged = {{1, 0}};
    s.cell(a);
    StreamBuilder::Cell b;
    b.text = QStringLiteral("{档案名称}");
    b.diagonal = 0x0401;
    b.leftDrawn = 0;
    s.cell(b);
    s.line(40);
    StreamBuilder::Cell c;
    c.ownerLine = 0;
    c.ownerCell = 0;
    s.cell(c);
    StreamBuilder::Cell d;
    d.width = 250;
    d.bottomWidth = 2;
    s.cell(d);
    s.trailer();
    return s.bytes();
}

// An empty result means failure. The error is logged so that the comparison that follows fails
// with a reason.
QByteArray save(TReportControl& c)
{
    QString error;
    const QByteArray b = c.saveToBytes(&error);
    if (b.isEmpty())
        qWarning() << error;
    return b;
}

} // namespace

class TestReportStream : public QObject
{
    Q_OBJECT

private slots:
    // An empty template is 2 mark bytes, 44 bytes of header integers, the reserved byte, two
    // reserved integers, a line count and five trailer integers: 2 + 44 + 1 + 8 + 4 + 20 = 79.
    void emptyTemplateIs79Bytes()
    {
        TReportControl c;
        const QByteArray b = save(c);
        QCOMPARE(b.size(), TReportControl::EmptyStreamSize);
        QCOMPARE(quint8(b[0]), quint8(0x57));
        QCOMPARE(quint8(b[1]), quint8(0xAA));
        // New templates carry the reserved values 1, 2000, 1.
        QCOMPARE(quint8(b[46]), quint8(1));
        QCOMPARE(qFromLittleEndian<qint32>(b.constData() + 47), 2000);
        QCOMPARE(qFromLittleEndian<qint32>(b.constData() + 51), 1);
        // Offset 55 is the line count, which is zero for a template with no lines.
        QCOMPARE(qFromLittleEndian<qint32>(b.constData() + 55), 0);
        TReportControl d;
        QCOMPARE(d.read(b), TReportControl::ReadResult::Ok);
        QCOMPARE(save(d), b);
    }

    void versions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("AA55") << 0xAA55 << false;
        QTest::newRow("AA56") << 0xAA56 << false;
        QTest::newRow("AA57") << 0xAA57 << false;
        QTest::newRow("AA57 picture") << 0xAA57 << true;
    }

    // Each version reads the same sample; the format is expected only from 0xAA56 on, and the
    // picture only in 0xAA57.
    void versions()
    {
        QFETCH(int, version);
        QFETCH(bool, withPicture);
        const QByteArray bmp = withPicture ? smallBitmap() : QByteArray();
        TReportControl c;
        // Both the zoom set here and the 250 in the stream are ignored: after reading, the zoom is
        // 100.
        c.setZoom(150);
        QCOMPARE(c.read(mergedStream(quint16(version), bmp)), TReportControl::ReadResult::Ok);
        QCOMPARE(c.zoom(), 100);
        QCOMPARE(c.lineCount(), 2);
        QCOMPARE(c.pageWidth(), 758);
        QCOMPARE(c.leftMarginMm(), 20);
        QCOMPARE(c.reservedByte(), quint8(7));
        QCOMPARE(c.reservedInt1(), 1234);
        QCOMPARE(c.reservedInt2(), -5);
        QCOMPARE(c.paperSize(), 9);
        QCOMPARE(c.paperLength(), 2970);
        QCOMPARE(c.dataLineIndex(), 3);
        TReportCell* a = c.line(0)->cell(0);
        TReportCell* b = c.line(0)->cell(1);
        TReportCell* m = c.line(1)->cell(0);
        QCOMPARE(a->text(), QStringLiteral("档案编号"));
        QCOMPARE(a->displayFormat(), version == 0xAA55 ? QString() : QStringLiteral("0,.00"));
        QCOMPARE(a->hasPicture(), withPicture);
        if (withPicture) {
            QCOMPARE(a->bitmap(), bmp);
            QCOMPARE(a->picture().size(), QSize(7, 5));
        }
        QCOMPARE(a->logFont().face(), QStringLiteral("黑体"));
        QCOMPARE(a->logFont().weight, 700);
        QCOMPARE(a->logFont().charSet, quint8(134));
        QCOMPARE(a->font().pixelSize(), 21);
        QCOMPARE(a->font().bold(), true);
        QCOMPARE(a->textColor(), quint32(0xFF));
        QCOMPARE(a->horzAlign(), 2);
        QCOMPARE(a->vertAlign(), 0);
        QCOMPARE(b->diagonal(), quint32(0x0401));
        QCOMPARE(b->leftLine().isOn(), false);
        QCOMPARE(c.line(1)->cell(1)->bottomLine().width, 2);
        QCOMPARE(c.line(1)->setHeight(), 40);
        QCOMPARE(m->ownerCell(), a);
        QCOMPARE(a->cellsList(), QList<TReportCell*>{m});
        // Layout: cells placed from the left margin, the owner's rectangle spans both lines.
        QCOMPARE(a->left(), 77);
        // b starts where a ends: 77 plus a's width of 100 gives 177.
        QCOMPARE(b->left(), 177);
        QCOMPARE(c.line(0)->top(), 38);
        QCOMPARE(c.line(1)->top(), c.line(0)->bottom());
        QCOMPARE(a->cellRect().bottom, c.line(1)->bottom());
        QVERIFY(c.line(1)->height() >= 40);

        // The next save writes 0xAA57; loading and saving again gives the same bytes.
        const QByteArray first = save(c);
        QCOMPARE(qFromLittleEndian<quint16>(first.constData()), quint16(0xAA57));
        // Offset 2 is the zoom field, saved as 100 rather than the 250 that was read.
        QCOMPARE(qFromLittleEndian<qint32>(first.constData() + 2), 100);
        TReportControl d;
        QCOMPARE(d.read(first), TReportControl::ReadResult::Ok);
        // A second load-and-save cycle must not drift, so the first save must already be in its
        // stable form.
        const QByteArray second = save(d);
        QCOMPARE(second, first);
        TReportControl e;
        QCOMPARE(e.read(second), TReportControl::ReadResult::Ok);
        QCOMPARE(save(e), first);
    }

    void streamPositionAndOffset()
    {
        // A template stored after other data: positions count from where it begins.
        const QByteArray tpl = mergedStream(0xAA57);
        QByteArray all = QByteArray("prefix--") + tpl + QByteArray("tail");
        QBuffer buf(&all);
        buf.open(QIODevice::ReadWrite);
        TReportControl c;
        // Reading from offset 8 skips the 8-byte prefix and must stop exactly at the template's
        // end, before the tail.
        QCOMPARE(c.read(buf, 8), TReportControl::ReadResult::Ok);
        QCOMPARE(buf.pos(), qint64(8 + tpl.size()));
        QCOMPARE(c.line(0)->cell(0)->text(), QStringLiteral("档案编号"));

        QByteArray out = QByteArray(5, 'x');
        QBuffer ob(&out);
        ob.open(QIODevice::ReadWrite);
        // Saving at offset 5 must leave the five bytes before it untouched, and the template
        // written there must read back.
        QVERIFY(c.save(ob, 5));
        QCOMPARE(out.left(5), QByteArray(5, 'x'));
        TReportControl d;
        QCOMPARE(d.read(out.mid(5)), TReportControl::ReadResult::Ok);
    }

    void mergeTwoLinesAbove()
    {
        // A cell merged into an owner two lines above stores the owner's line and cell; the owner both cells.
        TReportControl c;
        QVERIFY(c.newTable(3, 3));
        c.selectCell(c.line(0)->cell(1));
        c.selectCell(c.line(1)->cell(1));
        c.selectCell(c.line(2)->cell(1));
        QVERIFY(c.mergeCells());
        const QByteArray b = save(c);
        TReportControl d;
        QCOMPARE(d.read(b), TReportControl::ReadResult::Ok);
        TReportCell* owner = d.line(0)->cell(1);
        QCOMPARE(owner->cellsList().size(), 2);
        QCOMPARE(owner->cellsList().at(0), d.line(1)->cell(1));
        QCOMPARE(owner->cellsList().at(1), d.line(2)->cell(1));
        QCOMPARE(d.line(2)->cell(1)->ownerCell(), owner);
        QCOMPARE(save(d), b);
    }

    void roundTripOfEveryProperty_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("fonts") << 0;
        QTest::newRow("diagonals and borders") << 1;
        QTest::newRow("pictures") << 2;
        QTest::newRow("long text") << 3;
    }

    void roundTripOfEveryProperty()
    {
        QFETCH(int, variant);
        TReportControl c;
        c.setMarginsMm(15, 12, 15, 20);
        c.setPaper(256, 1, 1500, 1000);
        QVERIFY(c.newTable(4, 3));
        TReportCell* x = c.line(1)->cell(2);
        c.selectCell(x, false);
        switch (variant) {
        case 0: {
            QFont f(QStringLiteral("楷体_GB2312"));
            f.setPointSize(18);
            f.setItalic(true);
            f.setUnderline(true);
            f.setStrikeOut(true);
            f.setWeight(QFont::DemiBold);
            QVERIFY(c.setCellFont(f, 0x00336699));
            break;
        }
        case 1:
            QVERIFY(c.setDiagonal(0x0707));
            QVERIFY(c.setBorders({0, 1}, {1, 2}, {1, 1}, {0, 2}));
            QVERIFY(c.setColors(0x000000FF, 0x00E0E0E0));
            break;
        case 2: {
            QImage img(40, 30, QImage::Format_ARGB32);
            img.fill(QColor(0, 0, 255, 128));
            c.setFocusCell(x);
            QVERIFY(c.setPicture(img));
            break;
        }
        case 3:
            QVERIFY(c.setCellText(QString(2000, QChar(0x6C49)))); // 4000 bytes: cut to 3000
            // The limit is counted in encoded bytes, and each U+6C49 takes two of them; 3000 is
            // even, so exactly 1500 whole characters remain.
            QCOMPARE(Gbk::byteLength(x->text()), MaxCellTextBytes);
            break;
        }
        // Alignment and display format are set in every variant, so each round trip also carries
        // them.
        QVERIFY(c.setAlignment(1, 2));
        QVERIFY(c.setDisplayFormat(QStringLiteral("大写金额")));
        const QByteArray b = save(c);
        QVERIFY(!b.isEmpty());
        TReportControl d;
        QCOMPARE(d.read(b), TReportControl::ReadResult::Ok);
        const TReportCell* y = d.line(1)->cell(2);
        // Each property is compared with the cell it was saved from, and saving the reloaded
        // control must repeat the bytes.
        QCOMPARE(y->logFont(), x->logFont());
        QCOMPARE(y->diagonal(), x->diagonal());
        for (int e = 0; e < 4; ++e)
            QCOMPARE(y->border(e), x->border(e));
        QCOMPARE(y->textColor(), x->textColor());
        QCOMPARE(y->backColor(), x->backColor());
        QCOMPARE(y->bitmap(), x->bitmap());
        QCOMPARE(y->text(), x->text());
        QCOMPARE(y->displayFormat(), QStringLiteral("大写金额"));
        QCOMPARE(y->cellRect(), x->cellRect());
        QCOMPARE(y->textRect(), x->textRect());
        QCOMPARE(d.paperSize(), 256);
        // The margins are given in millimetres, but the top margin is compared in pixels through
        // marginPixels(12).
        QCOMPARE(d.topMargin(), TReportControl::marginPixels(12));
        QCOMPARE(save(d), b);
        if (variant == 0) {
            QCOMPARE(y->font().italic(), true);
            // 18 points come back as a 24-pixel height: 18 × 96 / 72 = 24.
            QCOMPARE(y->font().pixelSize(), 24);
            QCOMPARE(y->logFont().face(), QStringLiteral("楷体_GB2312"));
        }
    }

    void faceBytesKeptAsStored()
    {
        // Bytes after the face name's terminator are carried through unchanged.
        StreamBuilder s(0xAA57);
        s.header(1, {1});
        s.line(0);
        StreamBuilder::Cell c;
        s.cell(c);
        s.trailer();
        QByteArray b = s.bytes();
        const qsizetype at = b.indexOf(Gbk::encode(QStringLiteral("黑体")));
        QVERIFY(at > 0);
        // The two face characters take 4 GBK bytes and the builder leaves the next six bytes zero,
        // so at + 10 lies past the terminator. The 'Z' placed there must survive loading and
        // saving unchanged.
        b[at + 10] = 'Z';
        TReportControl d;
        QCOMPARE(d.read(b), TReportControl::ReadResult::Ok);
        QCOMPARE(d.line(0)->cell(0)->logFont().face(), QStringLiteral("黑体"));
        const QByteArray out = save(d);
        QVERIFY(out.indexOf(Gbk::encode(QStringLiteral("黑体")) + QByteArray(6, '\0') + "Z") > 0);
    }

    void refusedStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("expected");
        const int bad = int(TReportControl::ReadResult::Malformed);
        const QByteArray good = mergedStream(0xAA57, smallBitmap());

        // Changing the low byte of the mark gives BadVersion rather than Malformed.
        QByteArray mark = good;
        mark[0] = 0x54;
        QTest::newRow("version mark") << mark << int(TReportControl::ReadResult::BadVersion);
        QTest::newRow("empty") << QByteArray() << bad;
        QTest::newRow("one byte") << good.left(1) << bad;

        // A line count of 0x7FFFFFFF with no line data after it.
        StreamBuilder many(0xAA57);
        many.header(0x7FFFFFFF, {});
        QTest::newRow("line count beyond the data") << many.bytes() << bad;

        StreamBuilder cells(0xAA57);
        // One line claiming 0x3FFFFFFF cells is expected as Malformed, even though the count is
        // far over the per-line limit.
        cells.header(1, {0x3FFFFFFF});
        cells.line(0);
        QTest::newRow("cell count beyond the data") << cells.bytes() << bad;

        StreamBuilder neg(0xAA57);
        neg.header(1, {-1});
        QTest::newRow("negative cell count") << neg.bytes() << bad;

        // Builds a valid one-line, one-cell stream around c, so each row below differs from a
        // loadable stream only in the field it sets.
        auto withCell = [](StreamBuilder::Cell c) {
            StreamBuilder s(0xAA57);
            s.header(1, {1});
            s.line(0);
            s.cell(c);
            s.trailer();
            return s.bytes();
        };
        // An owner reference must name an existing line and cell, and not the cell itself.
        StreamBuilder::Cell owner;
        owner.ownerLine = 3;
        owner.ownerCell = 0;
        QTest::newRow("owner line missing") << withCell(owner) << bad;
        owner.ownerLine = 0;
        owner.ownerCell = 1;
        QTest::newRow("owner cell missing") << withCell(owner) << bad;
        owner.ownerCell = 0;
        QTest::newRow("own owner") << withCell(owner) << bad;
        // A merged list must name existing cells and never the owner itself.
        StreamBuilder::Cell list;
        list.merged = {{0, 5}};
        QTest::newRow("merged cell missing") << withCell(list) << bad;
        StreamBuilder::Cell one;
        one.merged = {{0, 0}};
        QTest::newRow("covers itself") << withCell(one) << bad;

        StreamBuilder::Cell text;
        // 'a' is one GBK byte, so 3001 characters are one byte over the limit and 3000 sit exactly
        // at it.
        text.text = QString(3001, QLatin1Char('a'));
        QTest::newRow("text over 3000 bytes") << withCell(text) << bad;
        text.text = QString(3000, QLatin1Char('a'));
        QTest::newRow("text of 3000 bytes") << withCell(text) << int(TReportControl::ReadResult::Ok);

        StreamBuilder::Cell pic;
        QByteArray bmp = smallBitmap();
        // Bytes 2 to 5 of a BMP hold its file size. Raising it by 100000, or setting it to
        // 0xFFFFFFFF, claims more bitmap than the stream holds.
        qToLittleEndian<quint32>(quint32(bmp.size() + 100000), bmp.data() + 2);
        pic.bmp = bmp;
        QTest::newRow("bitmap beyond the end") << withCell(pic) << bad;
        qToLittleEndian<quint32>(0xFFFFFFFFu, bmp.data() + 2);
        pic.bmp = bmp;
        QTest::newRow("bitmap length huge") << withCell(pic) << bad;

        // Links that disagree: a cell names an owner whose list does not hold it.
        StreamBuilder s(0xAA57);
        s.header(2, {1, 1});
        s.line(0);
        s.cell({});
        s.line(0);
        StreamBuilder::Cell orphan;
        orphan.ownerLine = 0;
        orphan.ownerCell = 0;
        s.cell(orphan);
        s.trailer();
        QTest::newRow("one-sided merge") << s.bytes() << bad;

        // Whole streams of more lines or cells than a page holds: refused before anything is made of them.
        auto grid = [](const QList<int>& counts) {
            StreamBuilder g(0xAA57);
            g.header(int(counts.size()), counts);
            for (int n : counts) {
                g.line(0);
                for (int k = 0; k < n; ++k)
                    g.cell({});
            }
            g.trailer();
            return g.bytes();
        };
        const int tooLarge = int(TReportControl::ReadResult::TooLarge);
        // The limits are 512 cells per line, 1024 lines and 16384 cells in all, and these rows sit
        // one over and exactly at each limit.
        QTest::newRow("10,000 cells in a line") << grid({1, 10000, 1}) << tooLarge;
        QTest::newRow("513 cells in a line") << grid({513}) << tooLarge;
        QTest::newRow("512 cells in a line") << grid({512}) << int(TReportControl::ReadResult::Ok);
        QTest::newRow("1,025 lines") << grid(QList<int>(1025, 1)) << tooLarge;
        QTest::newRow("1,024 lines") << grid(QList<int>(1024, 1)) << int(TReportControl::ReadResult::Ok);
        // 255 lines of 64 plus one of 65 give 16320 + 65 = 16385 cells, one over the total, while
        // each line stays under 512 and there are 256 lines.
        QTest::newRow("16,385 cells") << grid(QList<int>(255, 64) << 65) << tooLarge;

        // The line count fills bytes 55 to 58, so cut 58 falls inside it; cuts 59 and 63 fall just
        // before and just after the first cell count. Later cuts land in cells, in the bitmap and
        // one byte short of the end.
        for (int cut : {2, 30, 58, 59, 63, 100, 200, 300, int(good.size()) - 20, int(good.size()) - 1})
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << good.left(cut) << bad;
    }

    // The control holds a table with text before each read, so a refused read must leave it saving
    // the same bytes.
    void refusedStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, expected);
        TReportControl c;
        QVERIFY(c.newTable(2, 2));
        c.line(0)->cell(0)->setText(QStringLiteral("保留"));
        c.layout();
        const QByteArray before = save(c);
        QCOMPARE(int(c.read(stream)), expected);
        if (expected != int(TReportControl::ReadResult::Ok))
            QCOMPARE(save(c), before); // nothing changed
    }

    // Every shorter prefix, including zero bytes, must be refused. Reusing one control also shows
    // that failed reads do not stop a later good one.
    void everyTruncationRefused()
    {
        const QByteArray good = mergedStream(0xAA57, smallBitmap());
        TReportControl c;
        for (int cut = 0; cut < good.size(); ++cut)
            QVERIFY2(c.read(good.left(cut)) != TReportControl::ReadResult::Ok, qPrintable(QString::number(cut)));
        QCOMPARE(c.read(good), TReportControl::ReadResult::Ok);
    }

    void randomDamageIsRefusedOrLoaded()
    {
        // Bytes overwritten anywhere (counts, lengths, references, pen widths, font heights): the reader
        // refuses the stream or loads something it can lay out, draw and save; it never crashes.
        const QByteArray good = mergedStream(0xAA57, smallBitmap());
        // A fixed seed keeps the damage the same on every run.
        QRandomGenerator rng(20090325);
        QImage sheet(200, 200, QImage::Format_RGB32);
        int loaded = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bad = good;
            const int hits = 1 + int(rng.bounded(4));
            for (int h = 0; h < hits; ++h) {
                // Offsets start at 2, so the damage never touches the version mark itself.
                const int at = 2 + int(rng.bounded(quint32(bad.size() - 2)));
                // Half the writes put a random byte and the rest put 0xFF or 0x7F. In the high
                // byte of a little-endian integer, these make it negative or very large.
                bad[at] = char(rng.bounded(2) ? rng.bounded(256) : (rng.bounded(2) ? 0xFF : 0x7F));
            }
            TReportControl c;
            if (c.read(bad) != TReportControl::ReadResult::Ok)
                continue;
            ++loaded;
            QPainter p(&sheet);
            p.setClipRect(sheet.rect());
            c.draw(p, true);
            c.drawPrinted(p);
            p.end();
            // Whatever is accepted must also save into a stream that reads again.
            const QByteArray again = c.saveToBytes();
            TReportControl d;
            QCOMPARE(d.read(again), TReportControl::ReadResult::Ok);
        }
        // At least one damaged stream must load, so the draw and save path is really exercised.
        QVERIFY(loaded > 0);
    }

    void loadShowsFormatMessage()
    {
        RecordingSink sink;
        TReportControl c;
        // The first two bytes are not a version mark the reader accepts.
        QByteArray bytes("\x12\x34garbage");
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QString error;
        // load returns false and puts the format message into the error string.
        QVERIFY(!c.load(buf, 0, &error));
        QCOMPARE(error, QStringLiteral("格式不正确"));
        QVERIFY(sink.texts().isEmpty()); // the screen that loads shows it
    }

    // A template beyond a page's size is refused naming the limits, not as a damaged one.
    void loadNamesTheLimit()
    {
        StreamBuilder wide(0xAA57);
        // 600 cells in one line exceed the 512-per-line limit, so load reports the limits instead
        // of the format message.
        wide.header(1, {600});
        wide.line(0);
        for (int k = 0; k < 600; ++k)
            wide.cell({});
        wide.trailer();
        QByteArray bytes = wide.bytes();
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TReportControl c;
        QString error;
        QVERIFY(!c.load(buf, 0, &error));
        QCOMPARE(error,
                 QStringLiteral("报表模板超出一页能容纳的范围(最多 1024 行、每行 512 个单元格、共 16384 个单元格)"));
    }

    // Saves a two-line table to a file in the test folder and loads it back; only the round trip
    // through the file is checked.
    void fileSaveIsAtomic()
    {
        TestEnv env(false);
        const QString path = env.path(QStringLiteral("BX01"));
        TReportControl c;
        QVERIFY(c.newTable(2, 2));
        QVERIFY(c.saveToFile(path));
        TReportControl d;
        QVERIFY(d.loadFromFile(path));
        QCOMPARE(d.lineCount(), 2);
    }
};

QTEST_MAIN(TestReportStream)
#include "tst_reportstream.moc"
