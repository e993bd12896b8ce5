/*
 * Answers screen saver calls arriving over the session bus and keeps count of the cookies. Start
 * must succeed before callers can reach it; incoming calls then run the slots from the event loop.
 * Inhibit either answers with a cookie at once or stores the call until AnswerWithheld, and both
 * ways draw the cookie from HandOut.
 */
#include "FakeScreenSaver.h"

#include <QDBusError>

#include <algorithm>

namespace testsupport {

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ObjectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ConnectionName = QStringLiteral("reelmond-fake-screensaver");

} // namespace

FakeScreenSaver::~FakeScreenSaver()
{
    if (!m_started)
        return;
    m_bus.unregisterObject(ObjectPath);
    m_bus.unregisterService(ServiceName);
    QDBusConnection::disconnectFromBus(ConnectionName);
}

QString FakeScreenSaver::Start()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QStringLiteral("no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
    m_bus = QDBusConnection::connectToBus(address, ConnectionName);
    // Set before the connection is checked, so the destructor also cleans up after a Start that
    // failed from here on.
    m_started = true;
    if (!m_bus.isConnected())
        return QStringLiteral("cannot connect to %1: %2").arg(address, m_bus.lastError().message());
    // The object comes before the name, so whoever sees the name appear finds the object there to
    // answer.
    if (!m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportAllSlots))
        return QStringLiteral("cannot register %1").arg(ObjectPath);
    if (!m_bus.registerService(ServiceName))
        return QStringLiteral("the session bus has a %1 already: not the test's own bus")
            .arg(ServiceName);
    return { };
}

uint FakeScreenSaver::Inhibit(const QString& applicationName, const QString& reason)
{
    ++inhibits;
    calls << QStringLiteral("Inhibit(%1, %2)").arg(applicationName, reason);
    if (replies == Replies::AtOnce)
        return HandOut();
    // Tells Qt not to send the return value, so the 0 below does not reach the caller. The message
    // is kept to build the reply from later.
    setDelayedReply(true);
    m_withheld.push_back(message());
    return 0;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    ++unInhibits;
    calls << QStringLiteral("UnInhibit(%1)").arg(cookie);
    // Erasing a cookie that was not handed out, or was given back before, removes nothing and
    // counts as stray.
    if (held.erase(cookie) == 0)
        ++strayUnInhibits;
}

void FakeScreenSaver::AnswerWithheld()
{
    // Cookies are drawn here, in order of arrival, so calls still waiting do not count in held or
    // mostHeld.
    for (const QDBusMessage& call : m_withheld)
        m_bus.send(call.createReply(HandOut()));
    m_withheld.clear();
}

uint FakeScreenSaver::HandOut()
{
    const uint cookie = m_nextCookie++;
    held.insert(cookie);
    mostHeld = std::max(mostHeld, Held());
    return cookie;
}

} // namespace testsupport
