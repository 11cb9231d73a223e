#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// The streams of a compound document (the container of Excel 97-2003 workbooks): its sector chains, the
// directory of the root storage and the mini stream of small streams. Every chain is checked against the
// file, so a damaged or crafted file gives a message, never a read outside it or a loop.
class CompoundFile
{
public:
    // False with a message when the file is no compound document or its header or tables are damaged.
    bool open(const QString& path, QString* error);
    // True when the root storage holds a stream of that name (compared without case).
    bool hasStream(const QString& name) const;
    // The whole stream; false with a message when it is missing, damaged or longer than maxSize.
    bool readStream(const QString& name, qint64 maxSize, QByteArray* out, QString* error);

private:
    struct Entry
    {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    bool readSector(quint32 sector, char* out);
    // The sectors of a chain that starts at start; false when it leaves the table or loops.
    bool chain(const std::vector<quint32>& table, quint32 start, qint64 limit, std::vector<quint32>* out) const;
    int find(const QString& name) const;

    QFile m_file;
    qint64 m_fileSize = 0;
    int m_sectorSize = 512;
    int m_miniSectorSize = 64;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    std::vector<int> m_rootChildren; // indices of the entries in the root storage
};
