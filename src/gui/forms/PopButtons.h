#pragma once

#include "gui/data/QnDataSource.h"

#include <functional>
#include <initializer_list>

class QPushButton;
class QWidget;

// The push-button bar of the pop-up windows: each button has its designer name and caption, may follow a
// data-source link and a function key, and calls its (virtual) click handler.
namespace PopButtons {

constexpr int NoLink = -1;

struct Button
{
    QPushButton** button;
    const char* name;
    const char* caption;
    int link; // a TQnDataSource::Link, or NoLink
    int key;  // a function key, or 0
    std::function<void()> click;
};

// Makes the buttons in panel in this order (at least minimumWidth wide), links them to ds and hands each
// key to bindKey.
void create(QWidget* panel, TQnDataSource* ds, std::initializer_list<Button> buttons, int minimumWidth,
            const std::function<void(int, QPushButton*)>& bindKey);

} // namespace PopButtons
