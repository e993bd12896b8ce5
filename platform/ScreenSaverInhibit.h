#pragma once

#include <QString>

#include <memory>

namespace platform {

// Keeps the screen saver and display blanking off, from Hold to Release, through the desktop's
// org.freedesktop.ScreenSaver service on the session bus. Without a session bus or without
// that service it does nothing, silently.
//
// It never waits for the bus: Inhibit goes out as an asynchronous call and its cookie is kept
// when the reply comes. A Release before the reply only withdraws the request; the cookie is
// given back as soon as it arrives, and a Hold meanwhile takes the request back instead of
// asking again, so at most one cookie is ever held. The destructor releases. Lives on the UI
// thread; replies are handled by its event loop.
class ScreenSaverInhibit {
public:
    // applicationName: who holds the screen awake, as the desktop shows it (the app id).
    explicit ScreenSaverInhibit(QString applicationName);
    ~ScreenSaverInhibit();
    ScreenSaverInhibit(const ScreenSaverInhibit&) = delete;
    ScreenSaverInhibit& operator=(const ScreenSaverInhibit&) = delete;

    // Asks for the screen to stay awake; nothing more while it is asked for already.
    void Hold(const QString& reason);
    // Lets it sleep again; nothing when it was not held.
    void Release();

private:
    struct State;

    QString m_applicationName;
    // Shared with the reply handler, which may outlive this object.
    std::shared_ptr<State> m_state;
};

} // namespace platform
