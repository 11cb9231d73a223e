#pragma once

#include <QString>

QString TempFolder();
bool IsFolder(const QString& path);
// Copies a folder tree; existing files are replaced. False when anything could not be copied.
bool CopyFolder(const QString& from, const QString& to);
