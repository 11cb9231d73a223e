#pragma once

#include <QString>

#include <functional>

// Documents and pictures of archives and detail items. The database holds an index row per attachment (its
// key, the owner, the title the user sees, a running order); the file itself is a copy in
// InstallDir/DataFile named after the row's key, so titles never become paths of ours.
namespace Attachments {

enum class Kind
{
    ArchiveFile,
    ArchivePicture,
    DetailFile,
    DetailPicture
};

struct Table
{
    QString table;
    QString ownerColumn; // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString keyColumn;
    QString titleColumn;
    QString orderColumn;
    QString prefix; // of the row keys: each kind keeps its keys apart
    bool picture = false;
};

const Table& table(Kind kind);
bool isPicture(Kind kind);
bool isDetail(Kind kind);

// InstallDir/DataFile (empty without an installation folder).
QString dataFileDir();
// Creates DataFile when missing. False (with the path in *error) when it cannot be made or is not a real
// folder of its own: a link there could lead the copies, and later the removals, anywhere.
bool ensureDataFileDir(QString* error);
// Whether DataFile is a real folder (no link) directly inside the installation folder: checked before
// anything is removed in it.
bool dataFileDirSound();
// The stored copy of a row: DataFile/<key>; empty for a key that is not a plain name.
QString storedPath(const QString& key);

// .BMP, .JPG or .JPEG, in any case.
bool isPictureName(const QString& name);
// A title that can serve as a file name as it is: no folder parts, no control characters, not "." or "..",
// at most 255 bytes in the file system's encoding.
bool isUsableFileName(const QString& title);
// The name a copy takes outside DataFile (viewing, the name proposed for export): the title when it can be a
// file name, otherwise the row key with the title's extension when that one is plain.
QString outsideName(const QString& key, const QString& title);
// The title a chosen file gets: its name, shortened in the middle to fit the title column (255 GBK bytes)
// when it is longer, keeping its extension.
QString titleFor(const QString& chosenPath);
// Executables, scripts and desktop launchers: opening one runs it, so the user is asked first.
bool runsWhenOpened(const QString& path);

// Bytes copied so far of total; false stops the copy.
using Progress = std::function<bool(qint64 done, qint64 total)>;

enum class CopyResult
{
    Copied,
    Failed,
    Stopped
};

// Copies from to to in chunks (never the whole file in memory), through a temporary file in to's folder that
// is renamed over to once complete and flushed: an interrupted or failed copy leaves to as it was. A source
// that is not a regular file, and a destination that is a folder, are refused.
CopyResult copyFile(const QString& from, const QString& to, const Progress& progress, QString* error);

// Removes the stored copy of a row after checking DataFile; true when it is gone (or never was).
bool removeStored(const QString& key);

// The per-run folder for copies opened with the desktop's programs; removed when the program ends.
QString viewFolder();

} // namespace Attachments
