#pragma once

#include <QString>

// The n-th piece (0-based) of text split at separator; n = -1 gives the text after the first separator,
// or the whole text when there is none.
QString NthPart(const QString& text, const QString& separator, int n);
// The last n characters of "000000000" + text.
QString ZeroPad(const QString& text, int n);
