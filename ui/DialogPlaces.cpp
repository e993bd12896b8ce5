/*
 * Gathers the shortcut folders in two steps: DesktopPlaces collects candidate paths from the
 * environment and Qt, and Places keeps those that exist. Paths stay bytes throughout, and only
 * labels go through ShownName.
 */
#include "ui/DialogPlaces.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "ui/HomeFolder.h"
#include "ui/ShownName.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace ui {

namespace {

std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

std::vector<Place> Places(const PlaceSources& sources)
{
    std::vector<Place> places;
    // The first place to claim a folder keeps it, so the order of the calls decides which label is
    // shown. Paths are compared as strings, so two spellings of one folder count as two.
    const auto add = [&](const QString& label, const std::string& folder, Place::Kind kind) {
        if (folder.empty() || !platform::IsFolder(folder))
            return;
        if (std::any_of(places.begin(), places.end(),
                        [&](const Place& place) { return place.folder == folder; }))
            return;
        places.push_back({ label, folder, kind });
    };
    add(QStringLiteral("Home"), sources.home, Place::Kind::Home);
    add(QStringLiteral("Desktop"), sources.desktop, Place::Kind::Desktop);
    add(QStringLiteral("Videos"), sources.videos, Place::Kind::Folder);
    for (const std::string& root : sources.mediaRoots) {
        std::vector<platform::FolderEntry> entries;
        try {
            entries = platform::ListFolder(root);
        } catch (const platform::EInOutError&) {
            // An unreadable root skips only itself; the next one is still tried.
            continue; // no media mounted there
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const platform::FolderEntry& entry : entries)
            if (entry.kind == platform::EntryKind::Folder)
                add(ShownName(entry.name), root + platform::PathSeparator + entry.name,
                    Place::Kind::Medium);
    }
    // Added last, so a clip in the Videos folder gets no second entry. An empty clipFolder is
    // rejected by add.
    add(QStringLiteral("Clip's folder: ") + ShownName(sources.clipFolder), sources.clipFolder,
        Place::Kind::Clip);
    return places;
}

PlaceSources DesktopPlaces(const std::string& clipFolder)
{
    PlaceSources sources;
    sources.home = HomeFolder();
    sources.desktop = Bytes(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    sources.videos = Bytes(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    // Without USER the roots stay empty: "/media/" alone would offer each folder directly in it as
    // a medium.
    const QByteArray user = qgetenv("USER");
    if (!user.isEmpty())
        sources.mediaRoots = { "/media/" + user.toStdString(), "/run/media/" + user.toStdString() };
    sources.clipFolder = clipFolder;
    return sources;
}

} // namespace ui
