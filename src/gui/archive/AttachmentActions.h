#pragma once

#include "core/archive/Attachments.h"

#include <QString>

class QWidget;
class TQnQuery;

// What the attachment lists and editors share: copying under the progress window, and viewing or exporting
// the attachment of a list's current row.
namespace AttachmentActions {

// Files at least this big are copied under the progress window "提示窗口" with 停止.
constexpr qint64 ProgressFrom = 4 * 1024 * 1024;

Attachments::CopyResult copy(const QString& from, const QString& to, const QString& caption, QWidget* parent,
                             QString* error = nullptr);

// "操作选择窗口" for the current row of query: view (a copy in the per-run folder opened with the desktop's
// program, pictures in the picture window) or export. fromEditor: the file editor's export failure message.
void viewOrExport(Attachments::Kind kind, TQnQuery* query, bool fromEditor, QWidget* parent);
void view(Attachments::Kind kind, const QString& key, const QString& title, QWidget* parent);
void exportTo(Attachments::Kind kind, const QString& key, const QString& title, bool fromEditor, QWidget* parent);

} // namespace AttachmentActions
