#pragma once

#include <QtCore/qnamespace.h>

#include <string>

class QMimeData;

namespace ui {

// What a drop onto the window asks for: one local clip file to open (path: the file system's
// bytes), or a refusal with the message that says why (nothing changes then).
struct ClipDrop {
    std::string path;    // set when the drop is one local file
    std::string refusal; // set when it is anything else that carries addresses
};

// Whether the data carries addresses at all (only then is a drag accepted).
bool CarriesAddresses(const QMimeData& data);

ClipDrop ReadClipDrop(const QMimeData& data);

// The action a drop is taken with, of those the dragging program offers: a copy, or a link
// where it offers none; never a move, after which a file manager may delete the user's file.
// IgnoreAction (the drop refused) when it offers only a move.
Qt::DropAction ClipDropAction(Qt::DropActions offered);

} // namespace ui
