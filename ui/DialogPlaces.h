#pragma once

#include <QString>

#include <string>
#include <vector>

namespace ui {

// Where the open dialog's places come from; every path is the file system's bytes, empty when
// there is none.
struct PlaceSources {
    std::string home;
    std::string desktop;                 // the desktop's user folders (XDG)
    std::string videos;
    std::vector<std::string> mediaRoots; // folders whose subfolders are mounted media
    std::string clipFolder;              // the folder of the clip now open
};

// One place: what the places list and the "Look in" box show, the folder it stands for, and
// what kind of place it is (for its icon).
struct Place {
    enum class Kind { Home, Desktop, Folder, Medium, Clip };
    QString label;
    std::string folder;
    Kind kind = Kind::Folder;
};

// Home, Desktop, Videos, each mounted medium (in byte order), and the clip's folder; only
// folders that exist, each once (Desktop when it is the home folder itself is left out).
std::vector<Place> Places(const PlaceSources& sources);

// The sources of this desktop: the home folder (HomeFolder), the XDG user folders,
// /media/$USER and /run/media/$USER.
PlaceSources DesktopPlaces(const std::string& clipFolder);

} // namespace ui
