// The folder list and PrepareFileList on small temporary folders: content, mask, order, lookup,
// the folder change, errors, the busy cursor and the start timer.
#include "ScratchFolder.h"
#include "navigation/FileList.h"
#include "navigation/NameOrder.h"
#include "navigation/PrepareFileList.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Counts how often PrepareFileList arms the start timer and starts nothing. The count is never
// reset, so a test that loads two folders with the same object reads the sum of both loads. Disarm
// calls leave no trace.
class CountingTimer : public navigation::StartTimer {
public:
    void Arm() override { ++arms; }
    void Disarm() override { }
    int arms = 0;
};

// Counts the calls to show and restore the busy cursor, and can make Show throw to imitate a read
// that breaks off halfway.
class CountingCursor : public navigation::BusyCursor {
public:
    void Show() override
    {
        // Counted before the throw, so a Show that fails still appears in begins.
        // busyCursorBackAfterError relies on this when it expects one begin and one end.
        ++begins;
        if (failOnBegin)
            throw std::runtime_error("reading failed");
    }
    void Restore() override { ++ends; }
    int begins = 0;
    int ends = 0;
    bool failOnBegin = false;
};

// QCOMPARE needs the same type on both sides, and the expected columns are QByteArrayList. The
// bytes are copied unchanged, so names that are not UTF-8 survive the conversion.
QByteArrayList ToList(const std::vector<std::string>& items)
{
    QByteArrayList list;
    for (const std::string& item : items)
        list.append(QByteArray::fromStdString(item));
    return list;
}

std::string Str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// Makes the entries of a folder from "kind:name" strings: f file, r read-only file, d folder,
// p FIFO, l symlink "l:name>target".
void MakeEntries(const std::string& folder, const QByteArrayList& entries)
{
    // Entries are made in the order given, so a folder has to come before the files in it: "d:a"
    // first, then "f:a/x.bin".
    for (const QByteArray& entry : entries) {
        const char kind = entry.at(0);
        // Only the kind and the first colon are cut off. "f:a:b.bin" therefore gives the name
        // "a:b.bin".
        QByteArray name = entry.mid(2);
        QByteArray target;
        if (kind == 'l') {
            // "link.bin>a.bin" splits at the first '>' into the name "link.bin" and the target
            // "a.bin". The target must be taken before the name is shortened.
            const qsizetype arrow = name.indexOf('>');
            target = name.mid(arrow + 1);
            name = name.left(arrow);
        }
        const std::string path = folder + "/" + Str(name);
        // Stays false for an unknown kind letter, so a mistyped entry fails the check below and is
        // named in the message.
        bool made = false;
        switch (kind) {
        case 'f':
        case 'r': {
            // O_EXCL makes a second entry of the same name fail. That also catches a file system
            // that ignores case, where "clip.bin" and "Clip.bin" would quietly become one file.
            const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            // The write permission goes only after the file exists and is closed. The chain stops
            // at the first failure, so neither close nor chmod runs without a valid descriptor.
            made = fd >= 0 && close(fd) == 0 && (kind == 'f' || chmod(path.c_str(), 0444) == 0);
            break;
        }
        case 'd': made = mkdir(path.c_str(), 0755) == 0; break;
        case 'p': made = mkfifo(path.c_str(), 0644) == 0; break;
        // The target is stored as text and resolved from the link's own folder. It need not exist,
        // which is how the dangling link is made.
        case 'l': made = symlink(target.constData(), path.c_str()) == 0; break;
        }
        // By default a failed check returns from this helper only. The test is marked as failed,
        // but its caller runs on.
        QVERIFY2(made, entry.constData());
    }
}

// Makes count empty files, clip0.bin to clip(count-1).bin. A file that already exists is simply
// opened again.
void MakeFiles(const std::string& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/clip" + std::to_string(i) + ".bin";
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        close(fd);
    }
}

} // namespace

// Each test builds a small folder, lets a FileList read it, mostly through PrepareFileList, and
// then checks the list, the position, the timer count and the working directory. That directory
// belongs to the whole process and reading a list changes it, so every data row starts from a
// newly opened scratch folder.
class TestFileList : public QObject {
    Q_OBJECT

private:
    testsupport::ScratchFolder m_scratch;
    std::string m_dir;    // the temporary folder as getcwd spells it

    std::string Sub(const std::string& name)
    {
        const std::string path = m_dir + "/" + name;
        // QVERIFY cannot be used here because it returns without a value and this function returns
        // a string, so a failure ends the program.
        if (mkdir(path.c_str(), 0755) != 0)
            qFatal("mkdir %s failed", path.c_str());
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // When a check in init fails, QTest does not run the test function, so no test works with
        // an unset m_dir.
        QVERIFY(m_scratch.Open());
        m_dir = m_scratch.dir;
    }

    void cleanup()
    {
        m_scratch.Close();
    }

    // Each row gives the folder's entries, the file that is opened, the mask derived from its
    // extension, the sorted list and the file's place in it. An index of -1 means the file is not
    // in the list; the file need not exist at all.
    void prepare_data()
    {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<int>("index");

        using L = QByteArrayList;
        QTest::newRow("clips of the extension")
                << L { "f:b.bin", "f:A.bin", "f:c.avi", "f:d.bin.txt" } << QByteArray("b.bin")
                << QByteArray("*.bin") << L { "A.bin", "b.bin" } << 1;
        // Without an extension the mask becomes "*" and takes in a.bin as well, but the hidden
        // .profile stays out.
        QTest::newRow("no extension") << L { "f:readme", "f:a.bin", "f:.profile" }
                                      << QByteArray("readme") << QByteArray("*")
                                      << L { "a.bin", "readme" } << 1;
        // The mask keeps the spelling of the chosen file's extension, while matching ignores case,
        // so all three files are listed.
        QTest::newRow("upper-case extension")
                << L { "f:a.bin", "f:B.BIN", "f:c.Bin" } << QByteArray("B.BIN")
                << QByteArray("*.BIN") << L { "a.bin", "B.BIN", "c.Bin" } << 1;
        // The semicolon separates patterns, so "*.b;n" means "*.b" or "n". These find y.b and n
        // but not the chosen x.b;n itself, hence -1.
        QTest::newRow("semicolon in the extension")
                << L { "f:x.b;n", "f:y.b", "f:n", "f:z.bin" } << QByteArray("x.b;n")
                << QByteArray("*.b;n") << L { "n", "y.b" } << -1;
        // The question mark from the extension acts as a wildcard for exactly one character: a.bin
        // and b.ban fit, c.bn is one character short.
        QTest::newRow("question mark in the extension")
                << L { "f:a.bin", "f:b.ban", "f:c.bn", "f:q.b?n" } << QByteArray("q.b?n")
                << QByteArray("*.b?n") << L { "a.bin", "b.ban", "q.b?n" } << 2;
        // The mask holds the patterns "*.a" and "*a". k.a fits both and is listed once for each,
        // xa fits only the second, and k.b fits neither.
        QTest::newRow("a name matching two patterns comes twice")
                << L { "f:k.a", "f:xa", "f:k.b" } << QByteArray("k.a;*a")
                << QByteArray("*.a;*a") << L { "k.a", "k.a", "xa" } << -1;
        QTest::newRow("colon is an ordinary character")
                << L { "f:a:b.bin", "f:c.bin" } << QByteArray("a:b.bin") << QByteArray("*.bin")
                << L { "a:b.bin", "c.bin" } << 0;
        // Hidden files are left out even when one of them is the chosen file, so the index is -1
        // and the timer stays unarmed.
        QTest::newRow("hidden file chosen") << L { "f:.h.bin", "f:a.bin" } << QByteArray(".h.bin")
                                            << QByteArray("*.bin") << L { "a.bin" } << -1;
        QTest::newRow("folder and FIFO named like clips")
                << L { "d:dir.bin", "p:pipe.bin", "f:a.bin" } << QByteArray("a.bin")
                << QByteArray("*.bin") << L { "a.bin" } << 0;
        // A link is judged by what it leads to: link.bin reaches a regular file and is listed,
        // while the other two match the mask but reach nothing or a folder.
        QTest::newRow("symlinks: to a clip listed, dangling and to a folder not")
                << L { "f:a.bin", "l:link.bin>a.bin", "l:dangling.bin>missing.bin", "d:sub",
                       "l:sublink.bin>sub" }
                << QByteArray("link.bin") << QByteArray("*.bin") << L { "a.bin", "link.bin" } << 1;
        QTest::newRow("read-only file") << L { "r:ro.bin", "f:a.bin" } << QByteArray("ro.bin")
                                        << QByteArray("*.bin") << L { "a.bin", "ro.bin" } << 1;
        // The mask comes from the path alone, so the list is filled although c.bin does not exist.
        QTest::newRow("file not in the list")
                << L { "f:a.bin", "f:b.bin" } << QByteArray("c.bin") << QByteArray("*.bin")
                << L { "a.bin", "b.bin" } << -1;
        QTest::newRow("empty folder")
                << L { } << QByteArray("x.bin") << QByteArray("*.bin") << L { } << -1;
        QTest::newRow("one file") << L { "f:only.bin" } << QByteArray("only.bin")
                                  << QByteArray("*.bin") << L { "only.bin" } << 0;
        // Names compare by case-folded code points here. '_' (0x5F) comes before 'a' (0x61), and
        // "A.bin" before "a2.bin" because '.' (0x2E) is less than '2' (0x32).
        QTest::newRow("order ignores case")
                << L { "f:b.bin", "f:A.bin", "f:C.bin", "f:a2.bin", "f:_x.bin" }
                << QByteArray("C.bin") << QByteArray("*.bin")
                << L { "_x.bin", "A.bin", "a2.bin", "b.bin", "C.bin" } << 4;
        // Names that differ only in case are ordered by their bytes, capitals first. The lookup
        // prefers the exact spelling: clip.bin is found at 3, not at 1, where the first name equal
        // but for case stands.
        QTest::newRow("names equal but for case: fixed order, exact name found")
                << L { "f:clip.bin", "f:Clip.bin", "f:CLIP.bin", "f:b.bin" }
                << QByteArray("clip.bin") << QByteArray("*.bin")
                << L { "b.bin", "CLIP.bin", "Clip.bin", "clip.bin" } << 3;
        QTest::newRow("found in another case") << L { "f:Clip.bin", "f:a.bin" }
                                               << QByteArray("CLIP.BIN") << QByteArray("*.BIN")
                                               << L { "a.bin", "Clip.bin" } << 1;
        // No name has the exact spelling, so the first match in sorted order counts, CLIP.bin at
        // 0, whatever order the files were made in.
        QTest::newRow("first of several matches in another case")
                << L { "f:Clip.bin", "f:CLIP.bin" } << QByteArray("clip.bin")
                << QByteArray("*.bin") << L { "CLIP.bin", "Clip.bin" } << 0;
        QTest::newRow("names that are not UTF-8")
                << L { "f:\xff\xfe.bin", "f:a.bin", "f:\xfe.bin" } << QByteArray("\xff\xfe.bin")
                << QByteArray("*.bin") << L { "a.bin", "\xfe.bin", "\xff\xfe.bin" } << 2;
        // The capital and small umlaut fold to the same letter, so the next letter decides and "a"
        // comes before "b". The literals are split because a hex escape would otherwise swallow
        // the following a or b as another digit.
        QTest::newRow("UTF-8 names without regard to case")
                << L { "f:\xc3\x84" "b.bin", "f:\xc3\xa4" "a.bin", "f:b.bin" }
                << QByteArray("\xc3\x84" "A.BIN") << QByteArray("*.BIN")
                << L { "b.bin", "\xc3\xa4" "a.bin", "\xc3\x84" "b.bin" } << 1;
    }

    void prepare()
    {
        QFETCH(QByteArrayList, entries);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, mask);
        QFETCH(QByteArrayList, expected);
        QFETCH(int, index);

        const std::string folder = Sub("clips");
        MakeEntries(folder, entries);
        navigation::FileList list(m_scratch.start);
        navigation::FolderPosition position;
        CountingTimer timer;
        navigation::PrepareFileList(list, position, timer, folder + "/" + Str(chosen));

        QCOMPARE(QByteArray::fromStdString(list.Mask()), mask);
        QCOMPARE(ToList(list.Items()), expected);
        QCOMPARE(position.FCurrentIndex, index);
        // The last index is the count less one, so an empty folder gives -1.
        QCOMPARE(position.FLastIndex, expected.size() - 1);
        // The timer is armed once when the chosen file is found in the list, and not at all
        // otherwise.
        QCOMPARE(timer.arms, index >= 0 ? 1 : 0);
        QCOMPARE(list.Directory(), folder);
        QCOMPARE(platform::GetCurrentDir(), folder);
    }

    // All paths are relative to the temporary folder. An empty added column means that nothing
    // changes on disk between the two loads.
    void folderChange_data()
    {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("added");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("directory");
        QTest::addColumn<QByteArrayList>("expected");

        using L = QByteArrayList;
        // Neither folder nor mask changes here, yet y.bin, made between the loads, has to show up.
        // The second load therefore must not reuse the old entries.
        QTest::newRow("same folder is read again")
                << L { "d:a", "f:a/x.bin" } << QByteArray("a/x.bin") << QByteArray("a/y.bin")
                << QByteArray("a/y.bin") << QByteArray("a") << L { "x.bin", "y.bin" };
        QTest::newRow("folder written with dot segments")
                << L { "d:a", "f:a/x.bin" } << QByteArray("a/x.bin") << QByteArray()
                << QByteArray("a/./x.bin") << QByteArray("a") << L { "x.bin" };
        // Directory has to report the folder that the link leads to, not the spelling that was
        // passed in.
        QTest::newRow("folder through a symlink takes the real path")
                << L { "d:a", "f:a/x.bin", "l:link>a" } << QByteArray("a/x.bin") << QByteArray()
                << QByteArray("link/x.bin") << QByteArray("a") << L { "x.bin" };
        QTest::newRow("folder differing in case is another folder")
                << L { "d:a", "f:a/x.bin", "d:A", "f:A/z.bin" } << QByteArray("a/x.bin")
                << QByteArray() << QByteArray("A/z.bin") << QByteArray("A") << L { "z.bin" };
    }

    void folderChange()
    {
        QFETCH(QByteArrayList, entries);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, added);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, directory);
        QFETCH(QByteArrayList, expected);

        MakeEntries(m_dir, entries);
        navigation::FileList list(m_scratch.start);
        navigation::FolderPosition position;
        CountingTimer timer;
        navigation::PrepareFileList(list, position, timer, m_dir + "/" + Str(first));
        if (!added.isEmpty())
            MakeEntries(m_dir, { "f:" + added });
        navigation::PrepareFileList(list, position, timer, m_dir + "/" + Str(second));

        QCOMPARE(list.Directory(), m_dir + "/" + Str(directory));
        QCOMPARE(platform::GetCurrentDir(), list.Directory());
        QCOMPARE(ToList(list.Items()), expected);
        // Both loads find their file, so the timer is armed each time, even when the folder stays
        // the same.
        QCOMPARE(timer.arms, 2);
    }

    void rootFolder()
    {
        navigation::FileList list(m_scratch.start);
        navigation::FolderPosition position;
        CountingTimer timer;
        // The process id in the name makes it practically certain that no such file exists, so
        // only the change to the root folder and the empty lookup are tested.
        navigation::PrepareFileList(list, position, timer,
                                    "/reelmond-no-such-clip-" + std::to_string(getpid()) + ".bin");
        QCOMPARE(list.Directory(), std::string("/"));
        QCOMPARE(platform::GetCurrentDir(), std::string("/"));
        QCOMPARE(position.FCurrentIndex, -1);
        // What lies in the root folder varies between machines, so the expected value comes from
        // the list itself.
        QCOMPARE(position.FLastIndex, list.Count() - 1);
        QCOMPARE(timer.arms, 0);
    }

    void folderCannotBeEntered_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");

        QTest::newRow("folder does not exist")
                << QByteArray("missing/x.bin") << 2 << QStringLiteral("Datei nicht gefunden");
        QTest::newRow("folder part is a file")
                << QByteArray("ok/a.bin/x.bin") << 3 << QStringLiteral("Ungültiger Dateiname");
    }

    void folderCannotBeEntered()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, code);
        QFETCH(QString, text);

        const std::string ok = Sub("ok");
        MakeEntries(ok, { "f:a.bin", "f:b.bin", "f:c.bin" });
        CountingCursor cursor;
        navigation::FileList list(m_scratch.start, &cursor);
        navigation::FolderPosition position;
        CountingTimer timer;
        navigation::PrepareFileList(list, position, timer, ok + "/b.bin");
        // This first load succeeds and sets the state that the failing load below is measured
        // against: index 1, last index 2 and one arming.
        QCOMPARE(position.FCurrentIndex, 1);

        try {
            navigation::PrepareFileList(list, position, timer, m_dir + "/" + Str(path));
            QFAIL("no error raised");
        } catch (const platform::EInOutError& error) {
            QCOMPARE(error.ErrorCode(), code);
            QCOMPARE(QString::fromStdString(error.Message()), text);
        }
        // A failed change clears only the current index. The last index, the entries, the folder
        // and the working directory remain those of the earlier load, and the timer is not armed
        // again.
        QCOMPARE(position.FCurrentIndex, -1);
        QCOMPARE(position.FLastIndex, 2);
        QCOMPARE(timer.arms, 1);
        QCOMPARE(list.Directory(), ok);
        QCOMPARE(platform::GetCurrentDir(), ok);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(cursor.begins, 0);
        QCOMPARE(cursor.ends, 0);
    }

    void unreadableFolder()
    {
        const std::string locked = Sub("locked");
        MakeEntries(locked, { "f:a.bin" });
        QVERIFY(chmod(locked.c_str(), 0) == 0);
        // Root can read the folder despite mode 0. The load is then left out and the test skipped.
        const bool stillOpen = access(locked.c_str(), R_OK | X_OK) == 0;
        navigation::FileList list(m_scratch.start);
        // Starts from values other than the defaults, so that the reset of the index from 0 to -1
        // and the untouched 5 can both be seen.
        navigation::FolderPosition position { 0, 5 };
        CountingTimer timer;
        int code = 0;
        if (!stillOpen) {
            try {
                navigation::PrepareFileList(list, position, timer, locked + "/a.bin");
            } catch (const platform::EInOutError& error) {
                // The code is only noted here. A failed comparison would return at once and leave
                // the folder locked.
                code = error.ErrorCode();
            }
        }
        // Access comes back before anything below can leave the function, because a.bin cannot be
        // deleted from a folder with mode 0.
        chmod(locked.c_str(), 0755);
        if (stillOpen)
            QSKIP("permission bits do not deny this user (root)");
        QCOMPARE(code, 5);
        QCOMPARE(position.FCurrentIndex, -1);
        QCOMPARE(position.FLastIndex, 5);
        QCOMPARE(timer.arms, 0);
    }

    // The boundary lies between 100 and 101 files. Beyond it the cursor is shown once per load,
    // not again for further files.
    void busyCursor_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("shown");

        QTest::newRow("100 files: never") << 100 << 0;
        QTest::newRow("101 files: once") << 101 << 1;
        QTest::newRow("150 files: once") << 150 << 1;
    }

    void busyCursor()
    {
        QFETCH(int, files);
        QFETCH(int, shown);

        MakeFiles(m_dir, files);
        CountingCursor cursor;
        navigation::FileList list(m_scratch.start, &cursor);
        navigation::FolderPosition position;
        CountingTimer timer;
        navigation::PrepareFileList(list, position, timer, m_dir + "/clip7.bin");
        QCOMPARE(position.FLastIndex, files - 1);
        QCOMPARE(cursor.begins, shown);
        QCOMPARE(cursor.ends, shown);
    }

    void busyCursorBackAfterError()
    {
        MakeFiles(m_dir, 150);
        CountingCursor cursor;
        cursor.failOnBegin = true;
        navigation::FileList list(m_scratch.start, &cursor);
        navigation::FolderPosition position { 0, 4 };
        CountingTimer timer;
        // The error has to reach the caller with its type unchanged, and the cursor must be
        // restored on the way out although Show itself threw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 navigation::PrepareFileList(list, position, timer,
                                                             m_dir + "/clip7.bin"));
        QCOMPARE(cursor.begins, 1);
        QCOMPARE(cursor.ends, 1);
        QCOMPARE(position.FCurrentIndex, -1);
        QCOMPARE(position.FLastIndex, 4);
        QCOMPARE(timer.arms, 0);
    }

    void firstReadWhenNeeded()
    {
        MakeEntries(m_dir, { "f:b.bin", "f:a.avi", "f:.c.bin", "f:d.BIN" });
        // Constructing the list only notes the folder and the "*.bin" mask. The working directory
        // stays at the start folder until Items is first called, which reads the folder and enters
        // it.
        navigation::FileList list(m_dir);
        QCOMPARE(list.Mask(), std::string("*.bin"));
        QCOMPARE(list.Directory(), m_dir);
        QCOMPARE(platform::GetCurrentDir(), m_scratch.start);

        QCOMPARE(ToList(list.Items()), (QByteArrayList { "b.bin", "d.BIN" }));
        QCOMPARE(platform::GetCurrentDir(), m_dir);

        // The entries stay until the list is read again.
        MakeEntries(m_dir, { "f:e.bin" });
        // Setting the mask it already has does not trigger a read, so e.bin is still missing and
        // the count stays 2. A different mask does, and going back to "*.bin" then finds b.bin,
        // d.BIN and e.bin.
        list.SetMask("*.bin");
        QCOMPARE(list.Count(), 2);
        list.SetMask("*.avi");
        QCOMPARE(ToList(list.Items()), (QByteArrayList { "a.avi" }));
        list.SetMask("*.bin");
        QCOMPARE(list.Count(), 3);
    }

    void firstReadOfVanishedFolder()
    {
        // A missing folder raises nothing here. The error comes with the first call that needs the
        // entries, in this case Count.
        navigation::FileList list(m_dir + "/gone");
        try {
            list.Count();
            QFAIL("no error raised");
        } catch (const platform::EInOutError& error) {
            QCOMPARE(error.ErrorCode(), 2);
        }
    }

    // With two files the valid indexes are 0 and 1, so these rows lie just outside on either side.
    void itemOutsideTheList_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("below") << -1;
        QTest::newRow("past the end") << 2;
    }

    void itemOutsideTheList()
    {
        QFETCH(int, index);
        MakeEntries(m_dir, { "f:a.bin", "f:b.bin" });
        navigation::FileList list(m_dir);
        QCOMPARE(list.Item(1), std::string("b.bin"));
        try {
            list.Item(index);
            QFAIL("no error raised");
        } catch (const platform::EStringListError& error) {
            const QString expected =
                    QStringLiteral("Der Index der Liste überschreitet das Maximum (%1)").arg(index);
            QCOMPARE(QString::fromStdString(error.Message()), expected);
        }
    }

    void order_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QByteArrayList>("expected");

        using L = QByteArrayList;
        QTest::newRow("C: case-folded code points")
                << "C" << L { "b", "B2", "_", "a", "\xc3\xa4", "\xff" }
                << L { "_", "a", "b", "B2", "\xc3\xa4", "\xff" };
        // Digits compare one by one, not as numbers: b10 comes before B2 because '1' is less than
        // '2'.
        QTest::newRow("en: punctuation first, no numeric order")
                << "en_US" << L { "b10", "B2", "a", "_x" } << L { "_x", "a", "b10", "B2" };
        QTest::newRow("en: equal but for case in byte order")
                << "en_US" << L { "clip", "Clip", "CLIP" } << L { "CLIP", "Clip", "clip" };
        // The umlaut counts as an a with a mark, so the shorter Äpfel precedes apfel2. By code
        // points it would land after Zebra.
        QTest::newRow("de: umlaut beside its letter")
                << "de_DE" << L { "Zebra", "apfel2", "\xc3\x84pfel" }
                << L { "\xc3\x84pfel", "apfel2", "Zebra" };
        // Czech treats ch as a letter of its own between h and i.
        QTest::newRow("cs: ch after h") << "cs_CZ" << L { "ch", "i", "h", "c" }
                                        << L { "c", "h", "ch", "i" };
        // Qt decodes both bytes to the same replacement character, which leaves only the raw bytes
        // to tell the names apart.
        QTest::newRow("de: names not UTF-8 in byte order")
                << "de_DE" << L { "\xff", "\xfe" } << L { "\xfe", "\xff" };
    }

    void order()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArrayList, names);
        QFETCH(QByteArrayList, expected);

        std::vector<std::string> sorted;
        for (const QByteArray& name : names)
            sorted.push_back(name.toStdString());
        navigation::NameOrder(QLocale(locale)).Sort(sorted);
        QCOMPARE(ToList(sorted), expected);
    }

    // Large ASCII folders take a faster path than the collator's keys; it must give the
    // collator's order, or notice that it cannot.
    void largeFolderOrderMatchesCollator_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* name : { "en_US", "de_DE", "sv_SE", "da_DK", "cs_CZ", "lt_LT", "tr_TR" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void largeFolderOrderMatchesCollator()
    {
        QFETCH(QString, locale);
        // Several pieces are ordered specially in one of the locales: ch is a single letter in
        // Czech, aa sorts like å in Danish, y stands beside i in Lithuanian, and Turkish has both
        // a dotted and a dotless i.
        static const char* const pieces[] = { "a", "A", "aa", "b", "c", "ch", "CH", "h", "i", "I",
                                              "y", "z", "w", "v", "0", "1", "10", "2", " ",
                                              "-", "_", ".", "~", "'" };
        // The fixed seed gives the same names on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; ++i) {
            std::string name;
            const int count = 1 + random.bounded(6);
            for (int k = 0; k < count; ++k)
                name += pieces[random.bounded(int(std::size(pieces)))];
            names.push_back(name + ".bin");
        }
        std::vector<std::string> expected = names;
        // The braces matter: with parentheses this line would declare a function named collator.
        QCollator collator { QLocale(locale) };
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The reference order: the collator without regard to case, then the bytes for names it
        // holds equal. Only identical names still tie, so the sorted result is unique although
        // std::sort is not stable.
        const auto before = [&](const std::string& a, const std::string& b) {
            const int c = collator.compare(QString::fromStdString(a), QString::fromStdString(b));
            return c != 0 ? c < 0 : a < b;
        };
        std::sort(expected.begin(), expected.end(), before);
        navigation::NameOrder(QLocale(locale)).Sort(names);
        QCOMPARE(ToList(names), ToList(expected));
    }
};

int main(int argc, char** argv)
{
    // The folder rows expect the C locale's order, whatever the caller's environment.
    qputenv("LC_ALL", "C.UTF-8");
    // Qt sets up the process locale while this object is constructed, so LC_ALL has to be in place
    // before it.
    QCoreApplication app(argc, argv);
    TestFileList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelist.moc"
