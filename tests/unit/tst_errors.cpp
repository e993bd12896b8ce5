// The texts the error box shows: the full-stop rule and the classic file-error texts.
#include "platform/Errors.h"

#include <QtTest>

#include <cerrno>

class TestErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text gets a stop") << "Datei nicht gefunden" << "Datei nicht gefunden.";
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("closing parenthesis") << "Maximum (-1)" << "Maximum (-1)";
        QTest::newRow("ends in a full stop") << "Fertig." << "Fertig.";
        QTest::newRow("ends in a blank") << " No MPEG2-Codec ! " << " No MPEG2-Codec ! ";
        QTest::newRow("ends in a digit") << "I/O-Fehler 13" << "I/O-Fehler 13.";
        QTest::newRow("ends in a slash") << "a/" << "a/.";
        QTest::newRow("ends in a hyphen") << "a-" << "a-";
        QTest::newRow("ends in a non-ASCII letter") << "Datumskodierung ü" << "Datumskodierung ü.";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(platform::ErrorBoxText(message.toStdString())), shown);
    }

    void inOutErrors_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ENOENT") << ENOENT << 2 << "Datei nicht gefunden";
        QTest::newRow("ENOTDIR") << ENOTDIR << 3 << "Ungültiger Dateiname";
        QTest::newRow("EMFILE") << EMFILE << 4 << "Zu viele Dateien geöffnet";
        QTest::newRow("EACCES") << EACCES << 5 << "Dateizugriff verweigert";
        QTest::newRow("EPERM") << EPERM << 5 << "Dateizugriff verweigert";
        QTest::newRow("ENOSPC") << ENOSPC << 101 << "Kapazität der Diskette/Festplatte erschöpft";
        QTest::newRow("ELOOP") << ELOOP << ELOOP << QStringLiteral("I/O-Fehler %1").arg(ELOOP);
    }
    void inOutErrors()
    {
        QFETCH(int, err);
        QFETCH(int, code);
        QFETCH(QString, text);
        const platform::EInOutError error(platform::InOutCodeFromErrno(err));
        QCOMPARE(error.ErrorCode(), code);
        QCOMPARE(QString::fromStdString(error.Message()), text);
    }

    void oleErrorWithoutText()
    {
        const platform::EOleSysError error(int32_t(0x80040216), "");
        QCOMPARE(QString::fromStdString(error.Message()), QStringLiteral("OLE-Fehler 80040216"));
        QCOMPARE(error.ErrorCode(), int32_t(0x80040216));
        const platform::EOleSysError withText(-5, "Resource not found");
        QCOMPARE(QString::fromStdString(withText.Message()), QStringLiteral("Resource not found"));
    }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
