// The texts the error box shows, written out as the user reads them: the file-error texts by
// code, the list-index and OLE texts, and the full stop the box appends.
#include "platform/Errors.h"

#include <QtTest>

#include <cerrno>
#include <cstdint>

// Checks the messages without opening a box. Each _data slot fills a table, and the slot of the
// same name runs once per row. Messages are compared as the error objects give them, without the
// added full stop; errorBoxText() covers that last step on its own.
class TestErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inOutErrorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Qt Test turns these literals into QString as UTF-8, so the file must stay saved in UTF-8
        // or the umlauts won't match.
        QTest::newRow("2") << 2 << "Datei nicht gefunden";
        QTest::newRow("3") << 3 << "Ungültiger Dateiname";
        QTest::newRow("4") << 4 << "Zu viele Dateien geöffnet";
        QTest::newRow("5") << 5 << "Dateizugriff verweigert";
        QTest::newRow("100") << 100 << "Lesen nach Dateiende (EOF)";
        QTest::newRow("101") << 101 << "Kapazität der Diskette/Festplatte erschöpft";
        QTest::newRow("106") << 106 << "Ungültige numerische Eingabe";
        // Any other code: its number in decimal.
        QTest::newRow("0") << 0 << "I/O-Fehler 0";
        // Several of these codes sit right beside a known one (1, 6, 99, 102, 105, 107), so a
        // range test in place of exact codes would show up here.
        QTest::newRow("1") << 1 << "I/O-Fehler 1";
        QTest::newRow("6") << 6 << "I/O-Fehler 6";
        QTest::newRow("13") << 13 << "I/O-Fehler 13";
        QTest::newRow("99") << 99 << "I/O-Fehler 99";
        QTest::newRow("102") << 102 << "I/O-Fehler 102";
        QTest::newRow("105") << 105 << "I/O-Fehler 105";
        QTest::newRow("107") << 107 << "I/O-Fehler 107";
        QTest::newRow("1000") << 1000 << "I/O-Fehler 1000";
        // The sign is kept in the fallback text.
        QTest::newRow("-1") << -1 << "I/O-Fehler -1";
    }
    void inOutErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(platform::InOutErrorText(code)), text);
        // The exception must give the same text as the free function and keep the code it was
        // built with.
        const platform::EInOutError error(code);
        QCOMPARE(error.ErrorCode(), code);
        QCOMPARE(QString::fromStdString(error.Message()), text);
    }

    // errno as the file system reports it, and the text the user reads for it.
    void fromErrno_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ENOENT") << ENOENT << 2 << "Datei nicht gefunden";
        QTest::newRow("ENOTDIR") << ENOTDIR << 3 << "Ungültiger Dateiname";
        QTest::newRow("EMFILE") << EMFILE << 4 << "Zu viele Dateien geöffnet";
        QTest::newRow("EACCES") << EACCES << 5 << "Dateizugriff verweigert";
        // EPERM and EACCES share code 5, so the user can't tell them apart.
        QTest::newRow("EPERM") << EPERM << 5 << "Dateizugriff verweigert";
        QTest::newRow("ENOSPC") << ENOSPC << 101 << "Kapazität der Diskette/Festplatte erschöpft";
        // An errno with no code of its own passes through unchanged and ends up in the numbered
        // text. 40 and 36 are the Linux values of ELOOP and ENAMETOOLONG, so these two rows hold
        // only where errno is numbered that way.
        QTest::newRow("ELOOP") << ELOOP << 40 << "I/O-Fehler 40";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 36 << "I/O-Fehler 36";
    }
    void fromErrno()
    {
        QFETCH(int, err);
        QFETCH(int, code);
        QFETCH(QString, text);
        const platform::EInOutError error(platform::InOutCodeFromErrno(err));
        QCOMPARE(error.ErrorCode(), code);
        QCOMPARE(QString::fromStdString(error.Message()), text);
    }

    void listIndexError_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // The number in parentheses is the rejected index itself, negative sign included, not the
        // size of the list.
        QTest::newRow("-1") << -1 << "Der Index der Liste überschreitet das Maximum (-1)";
        QTest::newRow("0") << 0 << "Der Index der Liste überschreitet das Maximum (0)";
        QTest::newRow("12") << 12 << "Der Index der Liste überschreitet das Maximum (12)";
        QTest::newRow("largest") << 2147483647
                                 << "Der Index der Liste überschreitet das Maximum (2147483647)";
    }
    void listIndexError()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(platform::ListIndexError(index).Message()), text);
    }

    void oleError_data()
    {
        // The column is 64 bits wide because a value such as 0x80040216 doesn't fit a signed
        // 32-bit int.
        QTest::addColumn<qint64>("code"); // as unsigned 32 bits, read as signed
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("text");
        QTest::newRow("no text") << qint64(0x80040216) << "" << "OLE-Fehler 80040216";
        QTest::newRow("upper-case digits") << qint64(0x8000FFFF) << "" << "OLE-Fehler 8000FFFF";
        // The code is padded to eight hex digits, so 0xA becomes 0000000A.
        QTest::newRow("eight digits, leading zeros") << qint64(0xA) << "" << "OLE-Fehler 0000000A";
        // 0xFFFFFFFB is 2^32 - 5, the bit pattern of -5; the text must show the bits and not a
        // minus sign.
        QTest::newRow("-5 as 32 bits") << qint64(0xFFFFFFFB) << "" << "OLE-Fehler FFFFFFFB";
        // A system text that isn't empty replaces the numbered text entirely. The code then no
        // longer appears in the message, but ErrorCode() still returns it.
        QTest::newRow("system text kept")
            << qint64(0x80004005) << "Resource not found" << "Resource not found";
    }
    void oleError()
    {
        QFETCH(qint64, code);
        QFETCH(QString, systemText);
        QFETCH(QString, text);
        // The inner cast keeps the low 32 bits and the outer one reads them as signed: 0x80040216
        // becomes -2147220970.
        const platform::EOleSysError error(int32_t(uint32_t(code)), systemText.toStdString());
        QCOMPARE(QString::fromStdString(error.Message()), text);
        // Both sides are compared as unsigned, because the stored code is negative when the top
        // bit is set and would not equal the positive table value.
        QCOMPARE(uint32_t(error.ErrorCode()), uint32_t(code));
    }

    // A full stop is appended unless the message is empty or its last character's code is at
    // most that of the full stop.
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file not found") << "Datei nicht gefunden" << "Datei nicht gefunden.";
        QTest::newRow("bad name") << "Ungültiger Dateiname" << "Ungültiger Dateiname.";
        QTest::newRow("too many files")
            << "Zu viele Dateien geöffnet" << "Zu viele Dateien geöffnet.";
        QTest::newRow("access denied") << "Dateizugriff verweigert" << "Dateizugriff verweigert.";
        // The closing parenthesis is code 41, below the full stop's 46, so nothing is appended.
        QTest::newRow("EOF, closing parenthesis")
            << "Lesen nach Dateiende (EOF)" << "Lesen nach Dateiende (EOF)";
        QTest::newRow("disk full") << "Kapazität der Diskette/Festplatte erschöpft"
                                   << "Kapazität der Diskette/Festplatte erschöpft.";
        QTest::newRow("numeric input")
            << "Ungültige numerische Eingabe" << "Ungültige numerische Eingabe.";
        // Digits start at code 48, above the full stop, so a message ending in a number does get
        // one.
        QTest::newRow("other code, ends in a digit") << "I/O-Fehler 13" << "I/O-Fehler 13.";
        QTest::newRow("list index, closing parenthesis")
            << "Der Index der Liste überschreitet das Maximum (-1)"
            << "Der Index der Liste überschreitet das Maximum (-1)";
        QTest::newRow("date") << "Ungültiges Argument für Datumskodierung"
                              << "Ungültiges Argument für Datumskodierung.";
        QTest::newRow("interface")
            << "Interface wird nicht unterstützt" << "Interface wird nicht unterstützt.";
        QTest::newRow("device context") << "Fehler beim Erstellen des Fenster-Gerätekontexts"
                                        << "Fehler beim Erstellen des Fenster-Gerätekontexts.";
        QTest::newRow("OLE, ends in a hex letter") << "OLE-Fehler 8000FFFF" << "OLE-Fehler 8000FFFF.";
        // A blank is code 32, so no stop follows. The blanks at both ends must survive, as the
        // message is not trimmed.
        QTest::newRow("no decoder, ends in a blank")
            << " No MPEG2-Codec ! " << " No MPEG2-Codec ! ";
        // There is no last character to look at here, so the empty case has to be handled before
        // the comparison.
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("ends in a full stop") << "Fertig." << "Fertig.";
        QTest::newRow("ends in '!'") << "Halt!" << "Halt!";
        // This row and the next pin the limit from both sides: the hyphen is 45 and gets no stop,
        // the slash is 47 and gets one.
        QTest::newRow("ends in a hyphen, below the stop") << "a-" << "a-";
        QTest::newRow("ends in a slash, above the stop") << "a/" << "a/.";
        // In UTF-8 the ü ends in byte 0xBC. Read as a signed char that is -68, which would count
        // as below 46 and lose the stop, so the comparison has to treat it as 188.
        QTest::newRow("ends in a non-ASCII letter") << "Datumskodierung ü" << "Datumskodierung ü.";
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(platform::ErrorBoxText(message.toStdString())), shown);
    }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
