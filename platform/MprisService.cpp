/*
 * Publishes the viewer as an MPRIS player on the session bus. Method calls from the bus go
 * straight to MediaControls, while the program reports its own changes through SetCanGo,
 * ClipStarted and ClipFinished. These update one State, which both adaptors read when a client
 * asks for a property, and then announce the change by signal. Without a usable bus the State is
 * still kept up to date, but nothing is sent.
 */
#include "platform/MprisService.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id MPRIS reserves for "no track".
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Without DBUS_SESSION_BUS_ADDRESS libdbus would autolaunch a bus of its own when it finds
// dbus-launch and a display: a bus no desktop listens on, left running after the viewer.
// Only the address a session sets, or the user bus's socket, is a session bus.
bool SessionBusExists()
{
    // A variable that is set but empty counts as missing here.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // With XDG_RUNTIME_DIR at /run/user/1000 this looks for /run/user/1000/bus. An unset variable
    // must answer false by itself, or the test would fall on /bus in the root folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

// Both adaptors hold a reference to this, so it has to stay at one address for as long as they
// live; object deletes them as its children.
struct MprisService::State {
    // Held by reference: it must outlive the service, since a bus call can arrive at any time
    // until then.
    MediaControls& controls;
    QString identity;
    QString desktopEntry;
    QString trackPrefix;
    // Empty until a name is registered. It doubles as the mark that the service is published,
    // which Changed and the destructor test.
    QString busName;
    QObject object; // /org/mpris/MediaPlayer2, with the two adaptors as its children
    bool canGoPrevious = false;
    bool canGoNext = false;
    bool playing = false;
    quint64 tracks = 0;
    QVariantMap metadata { { QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(NoTrack)) } };

    State(MediaControls& c, QString i, QString d)
        : controls(c), identity(std::move(i)), desktopEntry(std::move(d))
    {
        // The entry "org.example.Viewer" gives "/org/example/Viewer/Track/". D-Bus allows only
        // letters, digits and underscores between the slashes of an object path, so the entry may
        // hold nothing else besides its dots. replace works in place, hence the copy.
        trackPrefix = QLatin1Char('/') + QString(desktopEntry).replace(QLatin1Char('.'), QLatin1Char('/'))
                      + QStringLiteral("/Track/");
    }

    QString PlaybackStatus() const
    {
        return playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    }

    // Qt sends no PropertiesChanged for an adaptor's properties, so the signal is built by hand.
    // Its last argument, the properties named without a value, is empty because each change
    // carries its new value. It speaks for the player interface only; the root interface's
    // properties stay constant.
    void Changed(const QVariantMap& properties) const
    {
        // Returning here also keeps sessionBus() from being called, and so from connecting, when
        // SessionBusExists has ruled the bus out.
        if (busName.isEmpty())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << PlayerInterface << properties << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
};

namespace {

class RootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ Yes)
    Q_PROPERTY(bool CanRaise READ Yes)
    Q_PROPERTY(bool Fullscreen READ No)
    Q_PROPERTY(bool CanSetFullscreen READ No)
    Q_PROPERTY(bool HasTrackList READ No)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ None)
    Q_PROPERTY(QStringList SupportedMimeTypes READ None)

public:
    RootAdaptor(QObject* parent, MprisService::State& state) : QDBusAbstractAdaptor(parent), m_state(state) { }

    bool Yes() const { return true; }
    bool No() const { return false; }
    QString Identity() const { return m_state.identity; }
    QString DesktopEntry() const { return m_state.desktopEntry; }
    QStringList None() const { return { }; }

public Q_SLOTS:
    void Raise() { m_state.controls.Raise(); }
    void Quit() { m_state.controls.Quit(); }

private:
    MprisService::State& m_state;
};

// Its getters read State at the moment of the call, so a client that asks after a signal gets the
// values the signal announced.
class PlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ One)
    Q_PROPERTY(double MinimumRate READ One)
    Q_PROPERTY(double MaximumRate READ One)
    Q_PROPERTY(double Volume READ One)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ Playing)
    Q_PROPERTY(bool CanPause READ No)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ Yes)

public:
    PlayerAdaptor(QObject* parent, MprisService::State& state) : QDBusAbstractAdaptor(parent), m_state(state) { }

    QString PlaybackStatus() const { return m_state.PlaybackStatus(); }
    // Minimum and maximum rate are both 1.0, which tells clients that the speed is fixed. Volume
    // has no setter either.
    double One() const { return 1.0; }
    QVariantMap Metadata() const { return m_state.metadata; }
    // The media layer tells no position; nothing can seek to one either.
    qlonglong Position() const { return 0; }
    bool CanGoNext() const { return m_state.canGoNext; }
    bool CanGoPrevious() const { return m_state.canGoPrevious; }
    // Play has an effect only where it has none: while a clip plays. Desktops and playerctl
    // take a player that cannot play for one with nothing to show, and drop its metadata.
    bool Playing() const { return m_state.playing; }
    bool Yes() const { return true; }
    bool No() const { return false; }

public Q_SLOTS:
    void Next() { m_state.controls.Next(); }
    void Previous() { m_state.controls.Previous(); }
    void Stop() { m_state.controls.Stop(); }
    // The viewer has no pause and no seek, as its keys have none.
    void Play() { }
    void Pause() { }
    void PlayPause() { }
    // Qt puts the parameter names into the introspection data, so renaming one changes what
    // clients see.
    void Seek(qlonglong Offset) { (void)Offset; }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) { (void)TrackId, (void)Position; }
    void OpenUri(const QString& Uri) { (void)Uri; }

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisService::State& m_state;
};

} // namespace

MprisService::MprisService(MediaControls& controls, const QString& name, const QString& identity,
                           const QString& desktopEntry)
    : m_state(std::make_unique<State>(controls, identity, desktopEntry))
{
    // The adaptors are in place before the object is exported below. Their parent owns them, so
    // neither pointer is kept.
    new RootAdaptor(&m_state->object, *m_state);
    new PlayerAdaptor(&m_state->object, *m_state);
    if (!SessionBusExists())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes on the bus before the name does: a client that reacts to the new name finds
    // the interfaces already there.
    if (!bus.isConnected() || !bus.registerObject(ObjectPath, &m_state->object, QDBusConnection::ExportAdaptors))
        return;
    // For the name "viewer" and process 4321 the second candidate ends in "viewer.instance4321".
    // It is taken when another running instance owns the plain name, since registerService fails
    // rather than queue for it.
    const QString first = QStringLiteral("org.mpris.MediaPlayer2.") + name;
    const QString second = first + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    for (const QString& candidate : { first, second }) {
        if (bus.registerService(candidate)) {
            m_state->busName = candidate;
            return;
        }
    }
    // Neither name could be had, so the object is withdrawn and busName stays empty.
    bus.unregisterObject(ObjectPath);
}

MprisService::~MprisService()
{
    // An empty name means the constructor left no object registered, so there is nothing to undo.
    if (m_state->busName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The reverse of the constructor's order, so the name never stands without its object.
    bus.unregisterService(m_state->busName);
    bus.unregisterObject(ObjectPath);
}

QString MprisService::BusName() const { return m_state->busName; }

// Announces only what differs: going from false, false to true, false sends CanGoPrevious alone,
// and repeating the same call sends nothing.
void MprisService::SetCanGo(bool previous, bool next)
{
    State& state = *m_state;
    QVariantMap changed;
    if (state.canGoPrevious != previous)
        changed.insert(QStringLiteral("CanGoPrevious"), previous);
    if (state.canGoNext != next)
        changed.insert(QStringLiteral("CanGoNext"), next);
    // Stored before the signal goes out, and only after both comparisons with the old values.
    state.canGoPrevious = previous;
    state.canGoNext = next;
    if (!changed.isEmpty())
        state.Changed(changed);
}

// Each start takes a new track id, ending in 1 for the first clip, so the same file played twice
// still counts as two tracks. Calling it while a clip plays simply replaces that clip.
void MprisService::ClipStarted(const std::string& path, const QString& title)
{
    State& state = *m_state;
    state.metadata = {
        { QStringLiteral("mpris:trackid"),
          QVariant::fromValue(QDBusObjectPath(state.trackPrefix + QString::number(++state.tracks))) },
        { QStringLiteral("xesam:title"), title },
        { QStringLiteral("xesam:url"), FileUri(path) },
    };
    // Must come before the signal is built, as PlaybackStatus() reads it.
    state.playing = true;
    state.Changed({ { QStringLiteral("Metadata"), state.metadata },
                    { QStringLiteral("PlaybackStatus"), state.PlaybackStatus() },
                    { QStringLiteral("CanPlay"), true } });
}

// Does nothing when no clip is playing, so a second call sends no second signal. The metadata goes
// on naming the last clip.
void MprisService::ClipFinished()
{
    State& state = *m_state;
    if (!state.playing)
        return;
    state.playing = false;
    state.Changed({ { QStringLiteral("PlaybackStatus"), state.PlaybackStatus() },
                    { QStringLiteral("CanPlay"), false } });
}

QString FileUri(const std::string& path)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(path.size()));
    for (char c : path) // "//name" (a clip in the root folder) is "/name"
        if (c != '/' || !bytes.endsWith('/'))
            bytes.append(c);
    // The slash is exempt from encoding to keep the folders apart. The encoded bytes are plain
    // ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

} // namespace platform

#include "MprisService.moc"
