/*
 * Hold and Release drive a small state machine, Idle to Asking to Held and back, kept in a State
 * that the object shares with its pending reply handler. Hold sends the request and enters Asking;
 * from there the reply handler alone moves on, to Held with the cookie or back to Idle. Release
 * calls the service only in Held; in Asking it just clears wanted, which the handler reads when
 * the cookie comes. Nothing here locks, so calls and replies must run on one thread.
 */
#include "platform/ScreenSaverInhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

// A desktop that has not answered by then is not going to; the request is dropped.
constexpr int ReplyTimeoutMs = 5000;

QDBusMessage ScreenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

void UnInhibit(uint cookie)
{
    QDBusMessage message = ScreenSaverCall(QStringLiteral("UnInhibit"));
    message << cookie;
    // Its reply says nothing worth waiting for.
    QDBusConnection::sessionBus().send(message);
}

} // namespace

struct ScreenSaverInhibit::State {
    enum class Phase { Idle, Asking, Held };
    Phase phase = Phase::Idle;
    bool wanted = false; // while Asking: whether the cookie is to be kept when it comes
    uint cookie = 0;     // while Held
};

ScreenSaverInhibit::ScreenSaverInhibit(QString applicationName)
    : m_applicationName(std::move(applicationName)), m_state(std::make_shared<State>())
{
}

ScreenSaverInhibit::~ScreenSaverInhibit() { Release(); }

void ScreenSaverInhibit::Hold(const QString& reason)
{
    State& state = *m_state;
    // A second request now would bring a second cookie, and State has room for one; setting wanted
    // again is enough to undo a Release made since.
    if (state.phase == State::Phase::Asking) {
        state.wanted = true;
        return;
    }
    if (state.phase == State::Phase::Held)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The phase stays Idle, so a later Hold tries again.
    if (!bus.isConnected())
        return;
    QDBusMessage message = ScreenSaverCall(QStringLiteral("Inhibit"));
    message << m_applicationName << reason;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, ReplyTimeoutMs));
    state.phase = State::Phase::Asking;
    state.wanted = true;
    // The handler captures the shared State and not this: after destruction it still finds wanted
    // cleared by the destructor's Release and gives the cookie back.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [shared = m_state](QDBusPendingCallWatcher* call) {
                         const QDBusPendingReply<uint> reply = *call;
                         call->deleteLater();
                         State& answered = *shared;
                         // Idle comes first so that an error or a withdrawn request leaves a state
                         // from which Hold can ask anew.
                         answered.phase = State::Phase::Idle;
                         if (reply.isError()) // no such service: nothing is held
                             return;
                         if (answered.wanted) {
                             answered.phase = State::Phase::Held;
                             answered.cookie = reply.value();
                         } else {
                             UnInhibit(reply.value());
                         }
                     });
}

void ScreenSaverInhibit::Release()
{
    State& state = *m_state;
    if (state.phase == State::Phase::Asking) {
        state.wanted = false;
    } else if (state.phase == State::Phase::Held) {
        UnInhibit(state.cookie);
        state.phase = State::Phase::Idle;
    }
}

} // namespace platform
