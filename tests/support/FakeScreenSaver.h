#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace testsupport {

// The desktop's org.freedesktop.ScreenSaver service, as far as keeping the screen awake goes:
// Inhibit hands out a new cookie, UnInhibit gives one back, and every call is recorded. It
// owns the service's name on a connection of its own to the session bus the test runs on, so
// the code under test reaches it over the bus as it would reach the desktop's.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    enum class Replies { AtOnce, Withheld };

    ~FakeScreenSaver() override;

    // Takes the service's name on the bus in DBUS_SESSION_BUS_ADDRESS. Returns why it could
    // not (no bus, the name owned already), or an empty string.
    QString Start();

    // Withheld: Inhibit calls wait for AnswerWithheld, as from a desktop that is slow to answer.
    Replies replies = Replies::AtOnce;
    void AnswerWithheld();
    int Withheld() const { return int(m_withheld.size()); }

    int Held() const { return int(held.size()); }

    QStringList calls;       // "Inhibit(app, reason)", "UnInhibit(cookie)" as they came
    std::set<uint> held;     // cookies handed out and not given back
    int mostHeld = 0;        // the most cookies held at one time
    int inhibits = 0;
    int unInhibits = 0;
    int strayUnInhibits = 0; // cookies given back that were not held

public Q_SLOTS:
    uint Inhibit(const QString& applicationName, const QString& reason);
    void UnInhibit(uint cookie);

private:
    uint HandOut();

    QDBusConnection m_bus { QString() };
    bool m_started = false;
    std::vector<QDBusMessage> m_withheld;
    uint m_nextCookie = 1;
};

} // namespace testsupport
