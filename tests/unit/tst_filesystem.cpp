// The file-system layer: full paths, path parts, the working directory and its errors, file
// times, and the case-free name matching of the folder search.
#include "ScratchFolder.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/NameCase.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies byte for byte, so names that are not UTF-8 reach the file-system calls unchanged.
std::string Str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// "@" stands for the temporary folder.
std::string Expand(const QByteArray& text, const std::string& folder)
{
    // Only the first "@" is replaced: with the folder /tmp/t, "@/p/q" becomes "/tmp/t/p/q". Text
    // without one, such as an absolute or an empty path, passes through as it is.
    std::string result = Str(text);
    const size_t at = result.find('@');
    if (at != std::string::npos)
        result.replace(at, 1, folder);
    return result;
}

// Makes an empty file. An existing one keeps its content, since the file is not truncated. The
// result is returned so that the caller can check it with QVERIFY in the test itself.
bool MakeFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && close(fd) == 0;
}

} // namespace

// Each test sets up its entries in a scratch folder, calls the platform functions on them and
// compares results or error codes. The data rows are written before that folder's name is known,
// so they carry a placeholder that Expand fills in when the test runs. Several tests change the
// working directory of the whole process, which is why each row gets its own Open and Close.
class TestFileSystem : public QObject {
    Q_OBJECT

private:
    testsupport::ScratchFolder m_scratch;
    std::string m_dir;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_scratch.Open());
        m_dir = m_scratch.dir;
    }

    void cleanup()
    {
        m_scratch.Close();
    }

    void fullPathName_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");

        // The working directory is @/p/q.
        QTest::newRow("relative name") << QByteArray("clip.bin") << QByteArray("@/p/q/clip.bin");
        QTest::newRow("relative with folder") << QByteArray("sub/clip.bin")
                                              << QByteArray("@/p/q/sub/clip.bin");
        QTest::newRow("parent") << QByteArray("../clip.bin") << QByteArray("@/p/clip.bin");
        // The single dots vanish and "b/.." cancels out, which leaves a/clip.bin below the working
        // directory. None of these folders exist, so the path is worked out from its text.
        QTest::newRow("dot segments") << QByteArray("./a/./b/../clip.bin")
                                      << QByteArray("@/p/q/a/clip.bin");
        QTest::newRow("repeated separators") << QByteArray("/a//b///clip.bin")
                                             << QByteArray("/a/b/clip.bin");
        // A trailing separator survives, but a path that ends in ".." comes out without one, as
        // the next row shows.
        QTest::newRow("trailing separator kept") << QByteArray("/a/b/") << QByteArray("/a/b/");
        QTest::newRow("parent dropped at the end") << QByteArray("/a/b/..") << QByteArray("/a");
        // There is nothing above the root, so the ".." is dropped.
        QTest::newRow("parent of the root") << QByteArray("/../a") << QByteArray("/a");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/");
        QTest::newRow("double root") << QByteArray("//") << QByteArray("/");
        QTest::newRow("colon is ordinary") << QByteArray("c:clip.bin")
                                           << QByteArray("@/p/q/c:clip.bin");
        QTest::newRow("not UTF-8") << QByteArray("\xff.bin") << QByteArray("@/p/q/\xff.bin");
        QTest::newRow("symlink not resolved") << QByteArray("/proc/self/../x")
                                              << QByteArray("/proc/x");
    }

    void fullPathName()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);

        // mkdir makes one level at a time, so p has to exist before q.
        QVERIFY(mkdir((m_dir + "/p").c_str(), 0755) == 0);
        QVERIFY(mkdir((m_dir + "/p/q").c_str(), 0755) == 0);
        // Relative rows are completed from this folder; rows that start with a separator do not
        // depend on it.
        platform::SetCurrentDir(m_dir + "/p/q");
        QCOMPARE(platform::FullPathName(Str(path)), Expand(expected, m_dir));
    }

    // The folder part keeps its trailing separator and the extension its dot, so folder and name
    // joined together give back the whole path.
    void pathParts_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("extension");

        QTest::newRow("clip") << QByteArray("/a/clip.bin") << QByteArray("/a/")
                              << QByteArray("clip.bin") << QByteArray(".bin");
        // The dot belongs to the folder, so the extension is empty. Only dots after the last
        // separator count.
        QTest::newRow("no extension, dot in folder")
                << QByteArray("/a.d/clip") << QByteArray("/a.d/") << QByteArray("clip")
                << QByteArray();
        QTest::newRow("last dot counts") << QByteArray("/a/x.tar.BIN") << QByteArray("/a/")
                                         << QByteArray("x.tar.BIN") << QByteArray(".BIN");
        QTest::newRow("colon is ordinary") << QByteArray("/a/c:x.bin") << QByteArray("/a/")
                                           << QByteArray("c:x.bin") << QByteArray(".bin");
        // The doubled separator stays as written: the split does not tidy the path as FullPathName
        // does.
        QTest::newRow("root") << QByteArray("//x.bin") << QByteArray("//") << QByteArray("x.bin")
                              << QByteArray(".bin");
        QTest::newRow("semicolon") << QByteArray("/a/x.b;n") << QByteArray("/a/")
                                   << QByteArray("x.b;n") << QByteArray(".b;n");
        QTest::newRow("no folder") << QByteArray("x.bin") << QByteArray() << QByteArray("x.bin")
                                   << QByteArray(".bin");
    }

    void pathParts()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, extension);

        QCOMPARE(platform::ExtractFilePath(Str(path)), Str(folder));
        QCOMPARE(platform::ExtractFileName(Str(path)), Str(name));
        QCOMPARE(platform::ExtractFileExt(Str(path)), Str(extension));
    }

    // Code 2 stands for a folder that is not there, which includes the empty path, and code 3 for
    // a path on which a regular file takes the place of a folder.
    void setCurrentDir_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");

        QTest::newRow("missing") << QByteArray("@/missing") << 2
                                 << QStringLiteral("Datei nicht gefunden");
        QTest::newRow("empty") << QByteArray() << 2 << QStringLiteral("Datei nicht gefunden");
        QTest::newRow("through a file") << QByteArray("@/file/sub") << 3
                                        << QStringLiteral("Ungültiger Dateiname");
        QTest::newRow("a file") << QByteArray("@/file") << 3
                                << QStringLiteral("Ungültiger Dateiname");
    }

    void setCurrentDir()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, code);
        QFETCH(QString, text);

        QVERIFY(MakeFile(m_dir + "/file"));
        // Enters a known folder first, so that the comparison at the end shows that the failed
        // change left the working directory alone.
        platform::SetCurrentDir(m_dir);
        try {
            platform::SetCurrentDir(Expand(path, m_dir));
            QFAIL("no error raised");
        } catch (const platform::EInOutError& error) {
            QCOMPARE(error.ErrorCode(), code);
            QCOMPARE(QString::fromStdString(error.Message()), text);
        }
        QCOMPARE(platform::GetCurrentDir(), m_dir);
    }

    void currentDirForm()
    {
        QVERIFY(mkdir((m_dir + "/real").c_str(), 0755) == 0);
        QVERIFY(symlink("real", (m_dir + "/link").c_str()) == 0);
        // Entering through the link with a trailing separator has to yield the real folder's path
        // without either. The root, tested next, is the one path that keeps its separator.
        platform::SetCurrentDir(m_dir + "/link/");
        QCOMPARE(platform::GetCurrentDir(), m_dir + "/real");
        platform::SetCurrentDir("//");
        QCOMPARE(platform::GetCurrentDir(), std::string("/"));
    }

    // The spelling of the path decides. Equal bytes are the same folder even when nothing exists
    // there, while a link to x is not the same as x.
    void sameFolder_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("same bytes") << QByteArray("@/x") << QByteArray("@/x") << true;
        QTest::newRow("same bytes, gone") << QByteArray("@/gone") << QByteArray("@/gone") << true;
        // Here case-differing names are two folders (or one that does not exist).
        QTest::newRow("two folders differing in case")
                << QByteArray("@/x") << QByteArray("@/X") << false;
        QTest::newRow("other case, no such folder")
                << QByteArray("@/x") << QByteArray("@/Y-not") << false;
        QTest::newRow("symlink is another spelling")
                << QByteArray("@/x") << QByteArray("@/link") << false;
    }

    void sameFolder()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);

        // x and X have to be two separate folders, so this test needs a file system that
        // distinguishes case; otherwise the second mkdir fails.
        QVERIFY(mkdir((m_dir + "/x").c_str(), 0755) == 0);
        QVERIFY(mkdir((m_dir + "/X").c_str(), 0755) == 0);
        QVERIFY(symlink("x", (m_dir + "/link").c_str()) == 0);
        QCOMPARE(platform::SameFolder(Expand(a, m_dir), Expand(b, m_dir)), same);
    }

    void lastWriteTime_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<qint64>("mtime");
        QTest::addColumn<bool>("present");

        QTest::newRow("file") << QByteArray("file") << qint64(1700000000) << true;
        // Zero is a valid time, so a missing time has to be told by the empty optional and not by
        // the value.
        QTest::newRow("file from 1970") << QByteArray("file") << qint64(0) << true;
        QTest::newRow("symlink to a file") << QByteArray("link") << qint64(1600000000) << true;
        // The FIFO and the folder do have a modification time on disk, but only regular files
        // report one.
        QTest::newRow("FIFO") << QByteArray("fifo") << qint64(1700000000) << false;
        QTest::newRow("folder") << QByteArray("folder") << qint64(1700000000) << false;
        QTest::newRow("missing") << QByteArray("missing") << qint64(0) << false;
    }

    void lastWriteTime()
    {
        QFETCH(QByteArray, kind);
        QFETCH(qint64, mtime);
        QFETCH(bool, present);

        const std::string path = m_dir + "/entry";
        // The entry whose time is set. For a link it is the file behind it, while the functions
        // under test still get the path of the link.
        std::string target = path;
        if (kind == "file") {
            QVERIFY(MakeFile(path));
        } else if (kind == "link") {
            target = m_dir + "/target";
            QVERIFY(MakeFile(target));
            QVERIFY(symlink("target", path.c_str()) == 0);
        } else if (kind == "fifo") {
            QVERIFY(mkfifo(path.c_str(), 0644) == 0);
        } else if (kind == "folder") {
            QVERIFY(mkdir(path.c_str(), 0755) == 0);
        }
        if (kind != "missing") {
            // The first element is the access time, the second the modification time, both in
            // whole seconds.
            const timespec times[2] = { { mtime, 0 }, { mtime, 0 } };
            // The link itself keeps the time of its creation, so the expected value can only come
            // from its target.
            QVERIFY(utimensat(AT_FDCWD, target.c_str(), times, 0) == 0);
        }
        const std::optional<std::time_t> time = platform::LastWriteTime(path);
        QCOMPARE(time.has_value(), present);
        if (present)
            QCOMPARE(qint64(*time), mtime);
        QCOMPARE(platform::IsRegularFile(path), present);
    }

    // Every name of a folder, as bytes, with what it is once symlinks are followed, and once
    // asked for, each regular file's size and time (a link's, its target's); an unreadable
    // folder is an error.
    void listFolder_data()
    {
        QTest::addColumn<bool>("detailed");
        QTest::newRow("kinds") << false;
        QTest::newRow("kinds, sizes and times") << true;
    }
    void listFolder()
    {
        QFETCH(bool, detailed);
        QVERIFY(MakeFile(m_dir + "/bad\xff.bin"));
        QVERIFY(MakeFile(m_dir + "/.hidden"));
        {
            // The inner block closes the stream, which writes out the five bytes. If that happened
            // after the times are set below, it would change the modification time again.
            std::ofstream five(m_dir + "/five", std::ios::binary);
            five << "12345";
        }
        for (const char* name : { "/bad\xff.bin", "/.hidden", "/five" }) {
            // Every name starts with a separator, so the second character tells them apart: only
            // "/five" gets the later time.
            const std::time_t time = name[1] == 'f' ? 1500000000 : 1400000000;
            const timespec times[2] = { { time, 0 }, { time, 0 } };
            QVERIFY(utimensat(AT_FDCWD, (m_dir + name).c_str(), times, 0) == 0);
        }
        // The literal is split because the d would otherwise be read as another digit of the hex
        // escape.
        QVERIFY(mkdir((m_dir + "/\xe9" "dir").c_str(), 0755) == 0);
        QVERIFY(symlink("\xe9" "dir", (m_dir + "/to a folder").c_str()) == 0);
        QVERIFY(symlink("five", (m_dir + "/to five").c_str()) == 0);
        QVERIFY(symlink("nowhere", (m_dir + "/dangling").c_str()) == 0);
        QVERIFY(mkfifo((m_dir + "/fifo").c_str(), 0644) == 0);
        using Row = std::tuple<std::string, platform::EntryKind, std::optional<std::uintmax_t>,
                               std::optional<std::time_t>>;
        // Entries become tuples because these can be sorted and compared as a whole, with the name
        // as the first key.
        std::vector<Row> listed;
        // ListFolder gives names and kinds only. AddFileDetails then fills in size and time in the
        // same entries and needs the folder again, since an entry holds just its name.
        std::vector<platform::FolderEntry> entries = platform::ListFolder(m_dir);
        if (detailed)
            platform::AddFileDetails(m_dir, entries);
        for (const platform::FolderEntry& entry : entries)
            listed.emplace_back(entry.name, entry.kind, entry.size, entry.time);
        // A folder is read in no fixed order, so the rows are sorted to line up with the expected
        // ones. Bytes compare as unsigned, which puts the name that starts with 0xE9 last.
        std::sort(listed.begin(), listed.end());
        using enum platform::EntryKind;
        // Without the details, sizes are expected to be empty even for regular files, and the same
        // goes for the times below.
        const auto sized = [detailed](std::uintmax_t size) {
            return detailed ? std::optional(size) : std::nullopt;
        };
        const auto timed = [detailed](std::time_t time) {
            return detailed ? std::optional(time) : std::nullopt;
        };
        // File covers everything that is not a folder, including the FIFO and the dangling link.
        // Those two get neither size nor time even when details are asked for. The entries "." and
        // ".." do not appear.
        const std::vector<Row> expected {
            { ".hidden", File, sized(0), timed(1400000000) },
            { "bad\xff.bin", File, sized(0), timed(1400000000) },
            { "dangling", File, std::nullopt, std::nullopt },
            { "fifo", File, std::nullopt, std::nullopt },
            { "five", File, sized(5), timed(1500000000) },
            { "to a folder", Folder, std::nullopt, std::nullopt },
            { "to five", File, sized(5), timed(1500000000) },
            { "\xe9" "dir", Folder, std::nullopt, std::nullopt },
        };
        // Has to come first: the loop below uses the same index for both lists.
        QCOMPARE(listed.size(), expected.size());
        for (size_t i = 0; i < listed.size(); ++i)
            QVERIFY2(listed[i] == expected[i], std::get<0>(expected[i]).c_str());
        QVERIFY(platform::IsFolder(m_dir + "/to a folder"));
        QVERIFY(!platform::IsFolder(m_dir + "/bad\xff.bin"));
        QVERIFY_THROWS_EXCEPTION(platform::EInOutError, platform::ListFolder(m_dir + "/nowhere"));
        QVERIFY_THROWS_EXCEPTION(platform::EInOutError,
                                 platform::AddFileDetails(m_dir + "/nowhere", entries));
        // Unlike ListFolder, this reports a missing folder by returning false, and it does the
        // same for a path that is a regular file.
        QVERIFY(platform::CanListFolder(m_dir));
        QVERIFY(!platform::CanListFolder(m_dir + "/nowhere"));
        QVERIFY(!platform::CanListFolder(m_dir + "/five"));
    }

    void wildcard_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");

        // Keeps the rows short. The texts are copied up to their terminating zero, so all other
        // bytes, valid UTF-8 or not, arrive unchanged.
        const auto row = [](const char* tag, const char* pattern, const char* name, bool matches) {
            QTest::newRow(tag) << QByteArray(pattern) << QByteArray(name) << matches;
        };
        row("extension", "*.bin", "clip.bin", true);
        row("extension, other case", "*.bin", "CLIP.BIN", true);
        row("upper-case pattern", "*.BIN", "clip.bin", true);
        row("longer extension", "*.bin", "clip.bins", false);
        row("extension inside", "*.bin", "a.bin.txt", false);
        // The star may match nothing, but the four characters of ".bin" still have to be there,
        // and "bin" has only three.
        row("name shorter than the tail", "*.bin", "bin", false);
        row("star matches nothing", "*.bin", ".bin", true);
        row("star alone", "*", "anything", true);
        row("empty pattern", "", "a", false);
        row("question mark, one character", "?.bin", "a.bin", true);
        row("question mark, two characters", "?.bin", "ab.bin", false);
        // The umlaut takes two bytes but counts as one character for the question mark.
        row("question mark, two-byte character", "?.bin", "\xc3\xa4.bin", true);
        // The match must not settle on the first b for good and then demand a c right behind it:
        // the stars can take "X" and "YbZ", which leaves the final c for the end of the pattern.
        row("stars backtrack", "a*b*c", "aXbYbZc", true);
        row("stars fail", "a*b*c", "aXbYbZ", false);
        row("UTF-8 without regard to case", "*.\xc3\x84", "x.\xc3\xa4", true);
        // The Kelvin sign is three bytes long and folds to the one-byte k, so names of different
        // length in bytes can still match.
        row("Kelvin sign folds to k", "*.k", "x.\xe2\x84\xaa", true);
        // A byte that is not valid UTF-8 counts as one character that equals only itself. It fits
        // a question mark, as a later row shows, but not another invalid byte.
        row("invalid byte matches itself", "*\xff.bin", "a\xff.bin", true);
        row("invalid bytes differ", "*\xff", "a\xfe", false);
        row("question mark, invalid byte", "?", "\xff", true);
        row("name not UTF-8, extension", "*.bin", "\xff.BIN", true);
    }

    void wildcard()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        QCOMPARE(platform::WildcardMatch(pattern.toStdString(), name.toStdString()), matches);
    }

    void equalIgnoringCase_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");

        QTest::newRow("ASCII") << QByteArray("Clip.BIN") << QByteArray("clip.bin") << true;
        QTest::newRow("umlaut") << QByteArray("\xc3\x84.bin") << QByteArray("\xc3\xa4.BIN") << true;
        QTest::newRow("prefix") << QByteArray("ab") << QByteArray("abc") << false;
        QTest::newRow("invalid bytes differ") << QByteArray("\xff") << QByteArray("\xfe") << false;
        // An invalid byte does not switch off case folding for the rest of the name.
        QTest::newRow("invalid byte, case of the rest")
                << QByteArray("\xff" "A") << QByteArray("\xff" "a") << true;
        // The lone first byte of an umlaut is an invalid byte of its own and must not be completed
        // or taken as equal to the whole character.
        QTest::newRow("truncated sequence is not its character")
                << QByteArray("\xc3") << QByteArray("\xc3\xa4") << false;
    }

    void equalIgnoringCase()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(platform::EqualIgnoringCase(a.toStdString(), b.toStdString()), equal);
    }
};

// The macro supplies a main function with a QCoreApplication, so the tests need no display. The
// moc output follows because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
