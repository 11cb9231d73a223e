#pragma once

#include <QString>

class QWidget;
class TPrevForm;

// 打印 of the user window: the users of the list statement (the window's current search) as the A4 list
// "用户列表" in the preview window, with its spreadsheet export. Returns the preview (null when the
// statement could not be read).
TPrevForm* PrintUserList(QWidget* owner, const QString& listSql);
