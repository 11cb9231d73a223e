#pragma once

#include <QColor>

// Colours of the window designs are written the Windows way, 0x00BBGGRR (blue in the high byte).
inline QColor winColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
