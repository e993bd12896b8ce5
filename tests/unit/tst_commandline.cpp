// The viewer's arguments as main() takes them from argv: the program's name is never one,
// the count stops before the first empty argument, and an argument has no length limit.
// "--help" and "--version" alone ask for a text instead of the window; a leading "--" is not
// counted.
#include "Arguments.h"
#include "platform/CommandLine.h"

#include <QtTest>

#include <string>
#include <vector>

// Checks two stages separately. The arguments tests give CommandLineArguments a raw argv with the
// program's name in it; the invocation tests give ReadInvocation a list without that name and
// check both the request and the arguments left over. Each table function supplies the rows for
// the test it is named after.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data()
    {
        // argv exactly as the process receives it, program name included.
        QTest::addColumn<QByteArrayList>("argv");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("program name only") << QByteArrayList { "reelmond" } << QByteArrayList {};
        QTest::newRow("program name is no argument")
            << QByteArrayList { "/usr/bin/reelmond", "clip.bin" } << QByteArrayList { "clip.bin" };
        QTest::newRow("one with a blank")
            << QByteArrayList { "reelmond", "/clips/a b.bin" } << QByteArrayList { "/clips/a b.bin" };
        QTest::newRow("two, in order") << QByteArrayList { "reelmond", "/clips/a", "b.bin" }
                                       << QByteArrayList { "/clips/a", "b.bin" };
        QTest::newRow("three, in order") << QByteArrayList { "reelmond", "x", "y", "z" }
                                         << QByteArrayList { "x", "y", "z" };
        // An empty argument ends the list even in first place, so the result is the same as with
        // no argument at all.
        QTest::newRow("an empty one alone") << QByteArrayList { "reelmond", "" } << QByteArrayList {};
        // The empty argument cuts the list rather than being skipped: b.bin behind it is lost too.
        QTest::newRow("stops before an empty one")
            << QByteArrayList { "reelmond", "a.bin", "", "b.bin" } << QByteArrayList { "a.bin" };
        QTest::newRow("an empty one first hides the rest")
            << QByteArrayList { "reelmond", "", "a.bin" } << QByteArrayList {};
        QTest::newRow("a blank is not empty")
            << QByteArrayList { "reelmond", " ", "a.bin" } << QByteArrayList { " ", "a.bin" };
        QTest::newRow("quotes are ordinary characters")
            << QByteArrayList { "reelmond", "\"a\".bin" } << QByteArrayList { "\"a\".bin" };
        // The two bytes are one UTF-8 letter and have to come back as the same two bytes. The
        // escape ends at the dot, which is no hex digit.
        QTest::newRow("bytes pass unchanged")
            << QByteArrayList { "reelmond", "Ausflug \xc3\xa4.bin" }
            << QByteArrayList { "Ausflug \xc3\xa4.bin" };
        QTest::newRow("longer than 256 characters")
            << QByteArrayList { "reelmond", QByteArray(300, 'x') }
            << QByteArrayList { QByteArray(300, 'x') };
    }
    // The pointers in raw borrow from the byte arrays in argv, so argv must stay unchanged until
    // the call has returned.
    void arguments()
    {
        QFETCH(QByteArrayList, argv);
        QFETCH(QByteArrayList, expected);
        std::vector<const char*> raw;
        for (const QByteArray& argument : argv)
            raw.push_back(argument.constData());
        raw.push_back(nullptr); // argv[argc] is a null pointer
        // The count leaves out the closing null: for two entries in argv it is 2, while raw holds
        // three pointers.
        const std::vector<std::string> result
            = platform::CommandLineArguments(int(argv.size()), raw.data());
        QByteArrayList got;
        for (const std::string& argument : result)
            got << QByteArray::fromStdString(argument);
        QCOMPARE(got, expected);
    }

    // argc, not the terminating null, bounds what is read.
    void countBoundsTheArguments()
    {
        const char* raw[] = { "reelmond", "a.bin", "b.bin", nullptr };
        // A count of 2 covers the program's name and a.bin. b.bin is there and not null, so
        // reading on to the null pointer would wrongly include it.
        const std::vector<std::string> result = platform::CommandLineArguments(2, raw);
        QCOMPARE(result, std::vector<std::string> { "a.bin" });
        // With a count of 0 there is not even a program's name to pass over, and the result must
        // still be empty.
        QVERIFY(platform::CommandLineArguments(0, raw).empty());
    }

    // These rows start after the program's name, so the first string is already the first
    // argument.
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
        // A request counts only as the sole argument. With a second one the viewer runs, and
        // --help stays in the list as an ordinary name.
        QTest::newRow("--help with a clip is two arguments")
            << QStringList { "--help", "a.bin" } << run << QStringList { "--help", "a.bin" };
        // Counting stops at the empty argument in front, which leaves none, so --help is never
        // looked at as a request.
        QTest::newRow("--help after an empty argument is not counted")
            << QStringList { "", "--help" } << run << QStringList { };
        QTest::newRow("-h is a clip") << QStringList { "-h" } << run << QStringList { "-h" };
        QTest::newRow("-- before a clip")
            << QStringList { "--", "-a.bin" } << run << QStringList { "-a.bin" };
        // Removing the leading -- leaves --help alone in the list, yet it must not turn into a
        // request; whether there is a request has to be decided with the -- still in view.
        QTest::newRow("-- before --help: a clip of that name")
            << QStringList { "--", "--help" } << run << QStringList { "--help" };
        QTest::newRow("-- alone, as a launcher gives it without a file")
            << QStringList { "--" } << run << QStringList { };
        QTest::newRow("-- before two clips")
            << QStringList { "--", "a.bin", "b.bin" } << run << QStringList { "a.bin", "b.bin" };
        // Only one -- is taken away, so a clip with that very name can still be given.
        QTest::newRow("a second -- is counted")
            << QStringList { "--", "--" } << run << QStringList { "--" };
        // Only a -- in first place is special; behind a clip it is an argument like any other.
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
        // The request is compared first, since a wrong one usually explains a wrong list as well,
        // and QCOMPARE leaves the test at the first mismatch.
        QCOMPARE(int(result.request), request);
        QStringList got;
        for (const std::string& a : result.arguments)
            got << QString::fromStdString(a);
        QCOMPARE(got, arguments);
    }
};

// Runs the tests without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
