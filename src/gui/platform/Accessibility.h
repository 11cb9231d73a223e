#pragma once

// Screen readers hear a field that cannot be typed into (browse state, audit fields) as read-only and not as
// editable: Qt's own interface of a read-only line edit still says "editable", which AT-SPI readers announce.
namespace Accessibility {

// Installs the correction for every line edit and text edit of the program. Safe to call more than once.
void install();

} // namespace Accessibility
