/*
 * Reads streams out of a compound document file. open checks the header, gathers the allocation
 * table from its listed sectors, reads the directory and collects the entries reachable from the
 * root's child tree, and loads the small-block allocation table; find, hasStream and readStream
 * use the state it leaves and therefore need a successful open first. readStream follows a
 * stream's chain of regular sectors, or for streams below the size cutoff the chain of 64-byte
 * pieces inside the root entry's stream. Every chain walk is bounded by the file size and table
 * length, so a looped or damaged table gives an error message instead of an endless read.
 */
#include "core/sheet/CompoundFile.h"

#include "core/sheet/SheetSource.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFEu;
constexpr quint32 NoStream = 0xFFFFFFFFu;
constexpr quint32 MaxRegularSector = 0xFFFFFFFAu;

quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

QString damaged(const QString& detail)
{
    return SheetMessage::damaged(detail);
}

} // namespace

bool CompoundFile::readSector(quint32 sector, char* out)
{
    // The last sector of a file may be cut short; what is missing reads as zeros.
    const qint64 at = (qint64(sector) + 1) * m_sectorSize;
    // Sector s lies at (s + 1) * sectorSize because the header fills the first slot: with 512-byte
    // sectors, sector 0 starts at offset 512.
    if (sector > MaxRegularSector || at >= m_fileSize)
        return false;
    std::memset(out, 0, size_t(m_sectorSize));
    return m_file.seek(at) && m_file.read(out, m_sectorSize) > 0;
}

bool CompoundFile::chain(const std::vector<quint32>& table, quint32 start, qint64 limit,
                         std::vector<quint32>* out) const
{
    out->clear();
    quint32 s = start;
    while (s != EndOfChain) {
        // The length bound catches loops: a chain can never hold more entries than the table has,
        // nor more than the stream's own sector count.
        if (s >= table.size() || qint64(out->size()) >= limit || out->size() >= table.size())
            return false; // outside the table, longer than the stream can be, or a loop
        out->push_back(s);
        s = table[s];
    }
    return true;
}

bool CompoundFile::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = SheetMessage::cannotOpen(path);
        return false;
    }
    m_fileSize = m_file.size();
    char header[512];
    // The file must begin with the fixed eight-byte signature and a full 512-byte header.
    if (m_file.read(header, 512) != 512 || std::memcmp(header, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) {
        *error = damaged(QStringLiteral("复合文档的文件头不完整"));
        return false;
    }
    const int shift = u16(header + 0x1E);
    const int miniShift = u16(header + 0x20);
    // Sectors of 512 (shift 9) or 4096 bytes (shift 12) and 64-byte mini sectors are the only
    // layouts accepted.
    if ((shift != 9 && shift != 12) || miniShift != 6 || u16(header + 0x1C) != 0xFFFE) {
        *error = damaged(QStringLiteral("复合文档的文件头有误"));
        return false;
    }
    m_sectorSize = 1 << shift;
    m_miniSectorSize = 1 << miniShift;
    m_miniCutoff = u32(header + 0x38);
    // The file holds at most size / sectorSize sectors plus the header slot, so any count or step
    // beyond that means a damaged file.
    const qint64 sectors = m_fileSize / m_sectorSize + 1; // no table can name more sectors than this
    const quint32 fatSectors = u32(header + 0x2C);
    if (qint64(fatSectors) > sectors) {
        *error = damaged(QStringLiteral("复合文档的分配表大于文件"));
        return false;
    }
    // The sectors of the allocation table: 109 in the header, the rest in a chain of their own.
    std::vector<quint32> fatList;
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(header + 0x4C + 4 * i));
    QByteArray buf(m_sectorSize, Qt::Uninitialized);
    quint32 difat = u32(header + 0x44);
    // Each extension sector holds sectorSize / 4 - 1 table sector numbers and the number of the
    // next extension sector in its last slot: 127 of them with 512-byte sectors.
    const int perDifat = m_sectorSize / 4 - 1;
    qint64 difatSteps = 0;
    while (fatList.size() < fatSectors && difat != EndOfChain && difat != NoStream) {
        // The step count stops an extension chain that loops back on itself.
        if (++difatSteps > sectors || !readSector(difat, buf.data())) {
            *error = damaged(QStringLiteral("复合文档的分配表链有误"));
            return false;
        }
        for (int i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(buf.constData() + 4 * i));
        difat = u32(buf.constData() + 4 * perDifat);
    }
    m_fat.clear();
    m_fat.reserve(fatList.size() * size_t(m_sectorSize / 4));
    for (quint32 s : fatList) {
        if (!readSector(s, buf.data())) {
            *error = damaged(QStringLiteral("复合文档的分配表超出文件"));
            return false;
        }
        for (int i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(buf.constData() + 4 * i));
    }

    // The directory.
    std::vector<quint32> dirChain;
    if (!chain(m_fat, u32(header + 0x30), sectors, &dirChain) || dirChain.empty()) {
        *error = damaged(QStringLiteral("复合文档的目录有误"));
        return false;
    }
    m_entries.clear();
    for (quint32 s : dirChain) {
        if (!readSector(s, buf.data())) {
            *error = damaged(QStringLiteral("复合文档的目录超出文件"));
            return false;
        }
        for (int off = 0; off + 128 <= m_sectorSize; off += 128) {
            const char* e = buf.constData() + off;
            Entry entry;
            // The stored name length counts bytes including the closing zero, so 12 bytes give a
            // five-character name; the bound keeps it inside the 64-byte name field.
            const int nameBytes = qBound(0, int(u16(e + 64)), 64);
            entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), qMax(0, nameBytes / 2 - 1));
            entry.type = quint8(e[66]);
            entry.left = u32(e + 68);
            entry.right = u32(e + 72);
            entry.child = u32(e + 76);
            entry.start = u32(e + 116);
            entry.size = qFromLittleEndian<quint64>(e + 120);
            if (shift == 9)
                entry.size &= 0xFFFFFFFFu; // version 3 files keep only the low half
            m_entries.push_back(entry);
        }
    }
    // Entry 0 must be the root with type 5; its child tree holds the top-level entries, and its
    // stream is the mini stream.
    if (m_entries.empty() || m_entries[0].type != 5) {
        *error = damaged(QStringLiteral("复合文档没有根目录"));
        return false;
    }
    // The root storage's entries: a tree through left, right and child, walked with a bound against loops.
    m_rootChildren.clear();
    std::vector<quint32> pending{m_entries[0].child};
    std::vector<bool> seen(m_entries.size(), false);
    while (!pending.empty()) {
        const quint32 i = pending.back();
        pending.pop_back();
        // Out-of-range indices, including the no-sibling marker, are skipped, and seen stops a
        // tree that points back into itself.
        if (i >= m_entries.size() || seen[i])
            continue;
        seen[i] = true;
        m_rootChildren.push_back(int(i));
        pending.push_back(m_entries[i].left);
        pending.push_back(m_entries[i].right);
    }

    // The mini stream's table; the mini stream itself is the root entry's stream.
    m_miniFat.clear();
    std::vector<quint32> miniChain;
    const quint32 miniFatStart = u32(header + 0x3C);
    // A file without small streams may have no mini table at all; then every stream below the
    // cutoff fails in readStream.
    if (miniFatStart != EndOfChain && miniFatStart != NoStream) {
        if (!chain(m_fat, miniFatStart, sectors, &miniChain)) {
            *error = damaged(QStringLiteral("复合文档的小块分配表有误"));
            return false;
        }
        for (quint32 s : miniChain) {
            if (!readSector(s, buf.data())) {
                *error = damaged(QStringLiteral("复合文档的小块分配表超出文件"));
                return false;
            }
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_miniFat.push_back(u32(buf.constData() + 4 * i));
        }
    }
    return true;
}

int CompoundFile::find(const QString& name) const
{
    for (int i : m_rootChildren) {
        // Only type 2 entries among the root's direct children match, and names compare without
        // regard to case.
        if (m_entries[size_t(i)].type == 2 && m_entries[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CompoundFile::hasStream(const QString& name) const
{
    return find(name) >= 0;
}

bool CompoundFile::readStream(const QString& name, qint64 maxSize, QByteArray* out, QString* error)
{
    const int index = find(name);
    if (index < 0) {
        *error = damaged(QStringLiteral("复合文档中没有 %1").arg(name));
        return false;
    }
    const Entry& e = m_entries[size_t(index)];
    // A size over the caller's limit is refused before any memory is reserved for it.
    if (qint64(e.size) > maxSize || qint64(e.size) < 0) {
        *error = SheetMessage::tooLarge();
        return false;
    }
    const qint64 size = qint64(e.size);
    out->clear();
    out->reserve(size);
    QByteArray buf(m_sectorSize, Qt::Uninitialized);
    std::vector<quint32> sectors;
    if (e.size < m_miniCutoff) {
        // Small streams lie in 64-byte pieces of the mini stream, which is the root entry's own stream.
        const Entry& root = m_entries[0];
        std::vector<quint32> rootSectors;
        // The root's chain is followed first, so that each mini sector number can be turned into a
        // regular sector of the mini stream.
        if (!chain(m_fat, root.start, qint64(root.size / quint64(m_sectorSize)) + 1, &rootSectors) ||
            !chain(m_miniFat, e.start, size / m_miniSectorSize + 1, &sectors)) {
            *error = damaged(QStringLiteral("%1 的小块链有误").arg(name));
            return false;
        }
        const int perSector = m_sectorSize / m_miniSectorSize;
        for (quint32 mini : sectors) {
            // With 512-byte sectors each regular sector holds eight mini sectors: mini sector 10
            // lies in root sector 1 at offset 128.
            const quint32 big = mini / quint32(perSector);
            if (big >= rootSectors.size() || !readSector(rootSectors[big], buf.data())) {
                *error = damaged(QStringLiteral("%1 超出文件").arg(name));
                return false;
            }
            // The last piece is cut to what the stream still needs, so out never grows beyond its
            // recorded size.
            const qint64 take = qMin<qint64>(m_miniSectorSize, size - out->size());
            out->append(buf.constData() + (mini % quint32(perSector)) * quint32(m_miniSectorSize), take);
        }
    } else {
        if (!chain(m_fat, e.start, size / m_sectorSize + 1, &sectors)) {
            *error = damaged(QStringLiteral("%1 的扇区链有误").arg(name));
            return false;
        }
        for (quint32 s : sectors) {
            if (!readSector(s, buf.data())) {
                *error = damaged(QStringLiteral("%1 超出文件").arg(name));
                return false;
            }
            out->append(buf.constData(), qMin<qint64>(m_sectorSize, size - out->size()));
        }
    }
    // A chain that ends before the recorded size is reached leaves the stream short, which is
    // reported as incomplete.
    if (out->size() < size) {
        *error = damaged(QStringLiteral("%1 不完整").arg(name));
        return false;
    }
    return true;
}
