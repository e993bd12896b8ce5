#pragma once

#include <QString>

#include <memory>
#include <string>

namespace platform {

// What the desktop's media controls ask of the player. Each call comes from the event loop,
// inside the D-Bus call's handling: an implementation that runs a playback must queue it, so
// that the caller has its answer at once.
class MediaControls {
public:
    virtual ~MediaControls() = default;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void Stop() = 0;
};

// The player as the desktop sees it through MPRIS 2 (media keys, the shell's player widget,
// KDE Connect, playerctl): the bus name org.mpris.MediaPlayer2.<name>, or
// org.mpris.MediaPlayer2.<name>.instance<pid> while another process holds that one, and the
// object /org/mpris/MediaPlayer2 with the root and Player interfaces. No track list, no full
// screen; no pause and no seek, so Play, Pause, PlayPause, Seek, SetPosition and OpenUri do
// nothing (CanPlay holds only while a clip plays, where Play has nothing to do). Without a
// session bus it does nothing, silently.
//
// Every change is sent at once as PropertiesChanged. Lives on the UI thread; controls must
// outlive it.
class MprisService {
public:
    // name: the last part of the bus name; identity: the player's name as the desktop shows it;
    // desktopEntry: the desktop entry's id, without ".desktop".
    MprisService(MediaControls& controls, const QString& name, const QString& identity,
                 const QString& desktopEntry);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // The bus name held, empty without a session bus (or when every name was refused).
    QString BusName() const;

    // Whether Next and Previous do something now (CanGoNext, CanGoPrevious).
    void SetCanGo(bool previous, bool next);
    // A clip plays: path as the file system's bytes (xesam:url is its file URI, byte for
    // byte), title as the viewer shows the name. Each call is a new track.
    void ClipStarted(const std::string& path, const QString& title);
    // The clip has ended or stopped; its metadata stays, as its last picture does.
    void ClipFinished();

    struct State; // what the bus's adaptors read and call

private:
    std::unique_ptr<State> m_state;
};

// The file URI of an absolute path given as bytes: every byte outside the unreserved set and
// "/" percent-encoded, so that a name that is not UTF-8 keeps its bytes.
QString FileUri(const std::string& path);

} // namespace platform
