// The argument count stops before the first empty argument; arguments have no length limit.
// "--help" and "--version" alone ask for a text instead of the window; a leading "--" is not
// counted.
#include "Arguments.h"
#include "platform/CommandLine.h"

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

    void invocation_data()
    {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("arguments");
        const int run = int(platform::Request::Run);
        QTest::newRow("nothing") << QStringList { } << run << QStringList { };
        QTest::newRow("--help alone")
            << QStringList { "--help" } << int(platform::Request::Help) << QStringList { };
        QTest::newRow("--version alone")
            << QStringList { "--version" } << int(platform::Request::Version) << QStringList { };
        QTest::newRow("--help with a clip is two arguments")
            << QStringList { "--help", "a.bin" } << run << QStringList { "--help", "a.bin" };
        QTest::newRow("--help after an empty argument is not counted")
            << QStringList { "", "--help" } << run << QStringList { };
        QTest::newRow("-h is a clip") << QStringList { "-h" } << run << QStringList { "-h" };
        QTest::newRow("-- before a clip")
            << QStringList { "--", "-a.bin" } << run << QStringList { "-a.bin" };
        QTest::newRow("-- before --help: a clip of that name")
            << QStringList { "--", "--help" } << run << QStringList { "--help" };
        QTest::newRow("-- alone, as a launcher gives it without a file")
            << QStringList { "--" } << run << QStringList { };
        QTest::newRow("-- before two clips")
            << QStringList { "--", "a.bin", "b.bin" } << run << QStringList { "a.bin", "b.bin" };
        QTest::newRow("a second -- is counted")
            << QStringList { "--", "--" } << run << QStringList { "--" };
        QTest::newRow("-- after a clip is counted")
            << QStringList { "a.bin", "--" } << run << QStringList { "a.bin", "--" };
    }
    void invocation()
    {
        QFETCH(QStringList, argv);
        QFETCH(int, request);
        QFETCH(QStringList, arguments);
        const platform::Invocation result
            = platform::ReadInvocation(testsupport::ArgumentsOf(argv));
        QCOMPARE(int(result.request), request);
        QStringList got;
        for (const std::string& a : result.arguments)
            got << QString::fromStdString(a);
        QCOMPARE(got, arguments);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
