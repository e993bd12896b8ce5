// The argument count stops before the first empty argument; arguments have no length limit.
#include "Arguments.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList { "reelmond" } << QStringList { };
        QTest::newRow("one") << QStringList { "reelmond", "/clips/a b.bin" }
                             << QStringList { "/clips/a b.bin" };
        QTest::newRow("two") << QStringList { "reelmond", "/clips/a", "b.bin" }
                             << QStringList { "/clips/a", "b.bin" };
        QTest::newRow("an empty one alone") << QStringList { "reelmond", "" } << QStringList { };
        QTest::newRow("stops before an empty one")
            << QStringList { "reelmond", "a.bin", "", "b.bin" } << QStringList { "a.bin" };
        QTest::newRow("quotes are ordinary characters")
            << QStringList { "reelmond", "\"a\".bin" } << QStringList { "\"a\".bin" };
        QTest::newRow("longer than 256 characters")
            << QStringList { "reelmond", QString(300, u'x') } << QStringList { QString(300, u'x') };
    }
    void arguments()
    {
        QFETCH(QStringList, argv);
        QFETCH(QStringList, arguments);
        QCOMPARE(argv.takeFirst(), QStringLiteral("reelmond"));
        const std::vector<std::string> result = testsupport::ArgumentsOf(argv);
        QStringList got;
        for (const std::string& a : result)
            got << QString::fromStdString(a);
        QCOMPARE(got, arguments);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
