// A file's stamp, which tells whether a picture made from it still shows it: the same for a
// file left alone, another for any write, also one that keeps the size and sets the write time
// back (cp -p of another clip over it, an editor that keeps the time), and none for what is not
// a regular file.
#include "platform/FileStamp.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool Write(const std::string& path, char fill)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc); // in place: the same inode
    out << std::string(4096, fill);
    out.close();
    return bool(out);
}

// The file's access and write times are put back to what they were.
bool SetTimes(const std::string& path, const struct stat& before)
{
    const timespec times[2] = { before.st_atim, before.st_mtim };
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The kernel stamps files from a clock that moves once a tick (up to 10 ms): a write within the
// tick of the one before cannot be told from it, and a user's rewrite never comes that soon.
void NextTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

} // namespace

class TestFileStamp : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::string m_path;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("clip.bin"))).toStdString();
        QVERIFY(Write(m_path, 'a'));
    }

    void changes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("left alone, read") << "read" << true;
        QTest::newRow("rewritten in place, same size, times set back") << "rewrite keeping times" << false;
        QTest::newRow("rewritten in place, same size") << "rewrite" << false;
        QTest::newRow("another copy renamed onto it") << "rename onto" << false;
    }
    void changes()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        const std::optional<platform::FileStamp> before = platform::StampOf(m_path);
        QVERIFY(before);
        struct stat info { };
        QCOMPARE(stat(m_path.c_str(), &info), 0);
        NextTick();

        if (change == "read") {
            std::ifstream in(m_path, std::ios::binary);
            QCOMPARE(in.get(), int('a'));
        } else if (change == "rewrite keeping times") {
            QVERIFY(Write(m_path, 'b'));
            QVERIFY(SetTimes(m_path, info));
        } else if (change == "rewrite") {
            QVERIFY(Write(m_path, 'b'));
        } else if (change == "rename onto") {
            const std::string copy = m_path + ".new";
            QVERIFY(Write(copy, 'b'));
            QVERIFY(SetTimes(copy, info));
            QCOMPARE(std::rename(copy.c_str(), m_path.c_str()), 0);
        }

        const std::optional<platform::FileStamp> after = platform::StampOf(m_path);
        QVERIFY(after);
        if (change == "rewrite keeping times") {
            // What the stamp held before could not tell this one: the same file, size and
            // write time.
            QCOMPARE(after->inode, before->inode);
            QCOMPARE(after->size, before->size);
            QCOMPARE(after->modifiedSeconds, before->modifiedSeconds);
            QCOMPARE(after->modifiedNanoseconds, before->modifiedNanoseconds);
        }
        QCOMPARE(*after == *before, same);
    }

    void noStampForWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("gone") << "missing.bin";
        QTest::newRow("a folder") << "folder.bin";
    }
    void noStampForWhatIsNoFile()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.bin")));
        QVERIFY(!platform::StampOf(QFile::encodeName(m_dir.filePath(name)).toStdString()));
    }
};

QTEST_GUILESS_MAIN(TestFileStamp)
#include "tst_filestamp.moc"
