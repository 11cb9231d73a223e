#pragma once

#include <QtGlobal>

class QLineEdit;

// Column widths count GBK bytes (a Chinese character takes two): these keep a typed text within one.
namespace InputLimits {

// Text longer than maxBytes GBK bytes is cut back as it is typed.
void limitGbkBytes(QLineEdit* edit, int maxBytes);
// A whole number outside min..max is refused as it is typed: the text stays what it was.
void limitInteger(QLineEdit* edit, qint64 min, qint64 max);
// Letters become upper case as they are typed.
void upperCase(QLineEdit* edit);

} // namespace InputLimits
