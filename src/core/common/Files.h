#pragma once

#include <QString>

QString TempFolder();
bool IsFolder(const QString& path);
// Copies a folder tree; existing files are replaced. False when anything could not be copied.
bool CopyFolder(const QString& from, const QString& to);

// Whether a writer may put a file at path: nothing there yet, or a regular file. A device, a pipe, a folder
// or a link found there is refused (false, error names it): a write would replace a device node or write
// through the link to a file elsewhere.
bool checkOutputFile(const QString& path, QString* error);
// The reason of the last failed system call (errno) in words, for messages that name a file and its cause.
QString systemErrorText();
