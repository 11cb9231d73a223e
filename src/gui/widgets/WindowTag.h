#pragma once

#include <QObject>
#include <QVariant>

// The "tag" of a control, window, menu entry or data set: how the window bases and the data source treat
// it. Controls of the detail part of a master-detail window carry the same marks plus Detail.
enum class WindowTag : int
{
    None = 0,
    Independent = 1,           // grids stay usable while editing; data sets never hold the window open
    DisplayOnly = 2,           // edits always read-only; lookup, list and combo boxes always usable
    LabelLike = 3,             // display-only edit out of the tab order, coloured like a label
    OutOfTabOrder = 4,         // display-only edit out of the tab order
    BrowseOnly = 5,            // usable only while browsing; combo edits left alone in master mode
    PickWhileBrowsing = 6,     // combo edit whose button works only while browsing
    PickOnlyWhileBrowsing = 7, // the same, and the text always read-only
    KeepFont = 10,             // keeps its own font size; a window placed at the top left corner
    BrowseOnlyButton = 30,     // usable only while browsing
    AlwaysEditable = 100,      // looks editable in every state; menu entries locked while archives are open
    AlwaysUsable = 200,        // lookup never read-only
    LockedSetting = 300,       // menu entries locked while archives are open
    Detail = 500,
    DetailDisplayOnly = Detail + 2,
    DetailLabelLike = Detail + 3,
    DetailOutOfTabOrder = Detail + 4,
    DetailBrowseOnly = Detail + 5,
    DetailPickWhileBrowsing = Detail + 6,
    DetailPickOnlyWhileBrowsing = Detail + 7,
};

inline WindowTag qnTag(const QObject* o)
{
    return WindowTag(o ? o->property("tag").toInt() : 0);
}
inline void setQnTag(QObject* o, WindowTag tag)
{
    if (o)
        o->setProperty("tag", static_cast<int>(tag));
}

// Controls of a master-detail window: the detail controls are those tagged Detail or above.
inline bool isDetailTag(WindowTag tag)
{
    return static_cast<int>(tag) >= static_cast<int>(WindowTag::Detail);
}
// The mark of a detail control without the Detail part.
inline WindowTag withoutDetail(WindowTag tag)
{
    return WindowTag(static_cast<int>(tag) - static_cast<int>(WindowTag::Detail));
}
