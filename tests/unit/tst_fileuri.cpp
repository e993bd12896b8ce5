// The address the desktop's media controls are given for a clip: a file URI that keeps every
// byte of the path, so that a name that is not UTF-8 is still the file's.
#include "platform/MprisService.h"

#include <QUrl>
#include <QtTest>

class TestFileUri : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileUri_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("uri");
        QTest::newRow("plain") << QByteArray("/tmp/a.bin") << "file:///tmp/a.bin";
        QTest::newRow("a blank") << QByteArray("/tmp/01 Sunrise.bin") << "file:///tmp/01%20Sunrise.bin";
        QTest::newRow("UTF-8, by its bytes")
            << QByteArray("/tmp/caf\xc3\xa9.bin") << "file:///tmp/caf%C3%A9.bin";
        QTest::newRow("a Latin-1 byte stays that byte")
            << QByteArray("/tmp/d\xe9.bin") << "file:///tmp/d%E9.bin";
        QTest::newRow("characters a URI gives a meaning")
            << QByteArray("/tmp/#1?%.bin") << "file:///tmp/%231%3F%25.bin";
        QTest::newRow("a clip in the root folder, joined as //name")
            << QByteArray("//a.bin") << "file:///a.bin";
    }
    void fileUri()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, uri);
        QCOMPARE(platform::FileUri(path.toStdString()), uri);
        // What a desktop reads back from it is the same bytes.
        QCOMPARE(QByteArray::fromPercentEncoding(QUrl(uri).path(QUrl::FullyEncoded).toLatin1()),
                 path.startsWith("//") ? path.mid(1) : path);
    }
};

QTEST_GUILESS_MAIN(TestFileUri)
#include "tst_fileuri.moc"
