// The date line: the exact last-write time in the user's formats. TZ is UTC for the tests.
#include "platform/Errors.h"
#include "playback/FileDateText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// Formatting is tested with fixed times and named locales, then the path from a real file's
// last-write time to the text, and last the error for paths that have no usable date.
class TestFileDateText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests if it fails. The expected texts are in
    // UTC, so another zone would shift them.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("UTC")); }

    void text_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("text");
        const qint64 christmasEve = 946060205; // 1999-12-24 18:30:05 UTC
        QTest::newRow("german, odd second kept") << "de_DE" << christmasEve << "24.12.99 18:30:05";
        // At exactly 00:00:00 the time part is left out; one second later, as in the 1970 row, it
        // shows.
        QTest::newRow("german, midnight shows the date alone") << "de_DE" << qint64(946166400)
                                                               << "26.12.99";
        QTest::newRow("us english, 12-hour clock") << "en_US" << christmasEve
                                                   << "12/24/99 6:30:05 PM";
        QTest::newRow("british english") << "en_GB" << christmasEve << "24/12/1999 18:30:05";
        QTest::newRow("1970 plays too") << "de_DE" << qint64(1) << "01.01.70 00:00:01";
        // This time exceeds even an unsigned 32-bit value (4294967295), so it needs a 64-bit
        // time_t. The two-digit year shows 2108 as 08.
        QTest::newRow("after 2107") << "de_DE" << qint64(4354822800) << "01.01.08 01:00:00";
    }
    void text()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, time);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(playback::DateTimeText(std::time_t(time), QLocale(locale))),
                 text);
    }

    // Every locale's long time format carries a zone field that must not show.
    void noTimeZoneField_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* name : { "C", "de_DE", "en_US", "fr_FR", "ja_JP", "ko_KR", "zh_CN",
                                  "fa_IR", "ar_EG", "pt_BR" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noTimeZoneField()
    {
        QFETCH(QString, locale);
        const QString format = playback::LongTimeFormatWithoutZone(QLocale(locale));
        QVERIFY2(!format.contains(u't'), qPrintable(format));
        // Taking the zone letter out of a bracketed field would leave an empty pair behind, so the
        // brackets have to go with it.
        QVERIFY2(!format.contains(QStringLiteral("()")) && !format.contains(QStringLiteral("[]")),
                 qPrintable(format));
        QVERIFY2(format == format.trimmed(), qPrintable(format));
        // An empty format would pass the three checks above; this one rules it out.
        QVERIFY2(format.contains(u's'), qPrintable(format)); // the seconds stay
    }

    void fromTheFileSystem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Closed before the time is set, so that no later write can move it.
        file.close();
        // The fields are the access time and then the modification time; the second is the one
        // under test.
        const utimbuf times { 946060205, 946060205 };
        QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
        // LC_ALL is C.UTF-8 for the tests.
        QCOMPARE(QString::fromStdString(playback::FileDateText(path.toStdString())),
                 QString::fromStdString(playback::DateTimeText(946060205, QLocale::system())));
    }

    void unavailableDate_data()
    {
        QTest::addColumn<QString>("what");
        // Nothing is created for this row, so the path doesn't exist.
        QTest::newRow("gone") << "gone";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a fifo") << "fifo";
    }
    void unavailableDate()
    {
        // The value serves both as the name inside the temporary folder and as the choice of what
        // to create there.
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(what));
        // Folders and fifos have a last-write time too, yet they must raise the same error as a
        // missing file.
        if (what == "folder")
            QCOMPARE(::mkdir(path.constData(), 0755), 0);
        if (what == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        try {
            playback::FileDateText(path.toStdString());
            // Reached only if the call returned normally. An exception of another type isn't
            // caught here.
            QFAIL("no error");
        } catch (const platform::EConvertError& error) {
            QCOMPARE(QString::fromStdString(error.Message()),
                     QStringLiteral("Ungültiges Argument für Datumskodierung"));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileDateText)
#include "tst_filedatetext.moc"
