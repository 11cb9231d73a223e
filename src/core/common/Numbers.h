#pragma once

#include <QString>

// Thousands separators removed, blanks trimmed; a valid decimal number or else 0.
double ParseNumber(const QString& text);
// As ParseNumber, telling whether the text was a number.
bool isNumber(const QString& text);
