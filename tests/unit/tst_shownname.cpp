// How a file-system name is shown: its bytes decoded where they are UTF-8, a visible
// placeholder for every byte that is not, and control characters as that placeholder too, so
// a name stays on one line and no byte vanishes without a trace.
#include "ui/ShownName.h"

#include <QtTest>

class TestShownName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("a.bin") << "a.bin";
        QTest::newRow("UTF-8")
            << QByteArray("caf\xc3\xa9 \xe2\x82\xac.bin") << "caf\u00e9 \u20ac.bin";
        QTest::newRow("an invalid byte") << QByteArray("bad\xff.bin") << "bad\uFFFD.bin";
        QTest::newRow("a Latin-1 folder in a path")
            << QByteArray("/tmp/\xe9" "dir/clip.bin") << "/tmp/\uFFFDdir/clip.bin";
        QTest::newRow("a cut sequence, one placeholder per byte")
            << QByteArray("x\xe2\x82") << "x\uFFFD\uFFFD";
        QTest::newRow("an overlong form") << QByteArray("\xc0\xaf") << "\uFFFD\uFFFD";
        QTest::newRow("a newline") << QByteArray("two\nlines.bin") << "two\uFFFDlines.bin";
        QTest::newRow("a tab and delete") << QByteArray("\t\x7f") << "\uFFFD\uFFFD";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void shownName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ui::ShownName(bytes.toStdString()), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownName)
#include "tst_shownname.moc"
