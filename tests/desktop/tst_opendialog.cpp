// The open dialog as a user meets it under X: what it lists (every name, also one that is not
// UTF-8), how a typed name, folder or wildcard pattern is taken, that the chosen path comes
// back byte for byte, and that using it leaves the home folder as it was.
#include "tests/support/DialogInput.h"
#include "tests/support/FakeMedia.h"
#include "tests/support/ModalWatcher.h"

#include "navigation/FileList.h"
#include "platform/FileSystem.h"
#include "ui/Application.h"
#include "ui/DialogPlaces.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/OpenDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QHeaderView>
#include <QTreeView>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using testsupport::ModalWatcher;

namespace {

namespace fs = std::filesystem;

// The home folder the whole test runs with, set before the application is made (Qt reads the
// settings paths once).
std::string testHome;

QLineEdit* NameEdit(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QTreeView* Entries(QWidget* dialog)
{
    return dialog->findChild<QTreeView*>(QStringLiteral("entryList"));
}

// Waits until the dialog has read its folder (its busy cursor gone); false when it never does.
bool WaitListed(QWidget* dialog)
{
    return QTest::qWaitFor([dialog] { return dialog->cursor().shape() != Qt::BusyCursor; },
                           30000);
}

// What the list shows in a column (the names at first), row by row, once the folder is read.
QStringList Listed(QWidget* dialog, int column = 0)
{
    if (!WaitListed(dialog))
        return { QStringLiteral("(still reading the folder)") };
    QStringList names;
    QTreeView* list = Entries(dialog);
    if (!list || !list->model())
        return names;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, column).data().toString();
    return names;
}

// The row of the list that shows text as its name; invalid unless exactly one does.
QModelIndex ListedItem(QWidget* dialog, const QString& text)
{
    QTreeView* list = Entries(dialog);
    if (!list || !list->model() || !WaitListed(dialog))
        return { };
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0),
                                                       Qt::DisplayRole, text, 2,
                                                       Qt::MatchExactly);
    return found.size() == 1 ? found.first() : QModelIndex();
}

// One user step in the dialog: "type:TEXT" (then Enter), "text:TEXT" (no Enter), "enter"
// (Enter on the field as it is), "click:NAME" or "double:NAME" on a listed name, "key:KEYS@PART"
// (keys as QKeySequence writes them, pressed in the part of that object name), "popup:KEYS"
// (pressed in the list that pops up), "button:NAME" (a click on the dialog's button of that
// object name), "place:LABEL" (a click on that entry of the places list).
void Step(QWidget* dialog, const QString& step)
{
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("button:"))) {
        auto* button = dialog->findChild<QAbstractButton*>(arg);
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + arg));
        QVERIFY2(button->isVisible() && button->isEnabled(),
                 qPrintable(arg + QStringLiteral(" cannot be clicked")));
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (step.startsWith(QLatin1String("place:"))) {
        auto* places = dialog->findChild<QListWidget*>(QStringLiteral("placesList"));
        QVERIFY2(places && places->isVisible(), "no places list");
        const QList<QListWidgetItem*> found = places->findItems(arg, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("not a place once: ") + arg));
        places->scrollToItem(found.front());
        QTest::mouseClick(places->viewport(), Qt::LeftButton, { },
                          places->visualItemRect(found.front()).center());
    } else if (step.startsWith(QLatin1String("type:"))) {
        testsupport::TypeIntoOpenDialog(dialog, arg);
    } else if (step.startsWith(QLatin1String("text:"))) {
        testsupport::TypeIntoOpenDialog(dialog, arg, testsupport::ThenEnter::No);
    } else if (step.startsWith(QLatin1String("key:"))) {
        // Keys in the list are meant for the entries a user sees there.
        if (step.endsWith(QLatin1String("@entryList")))
            QVERIFY(WaitListed(dialog));
        const QKeySequence keys(arg.section(QLatin1Char('@'), 0, 0));
        testsupport::PressInOpenDialog(dialog, arg.section(QLatin1Char('@'), 1), keys);
        // Tab's completion may wait for a folder read on a worker: the user sees it come.
        if (keys.toString().contains(QLatin1String("Tab"))) {
            QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
            QCoreApplication::processEvents();
        }
    } else if (step.startsWith(QLatin1String("popup:"))) {
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY2(popup, "no list popped up");
        QTest::keySequence(popup, QKeySequence(arg));
    } else if (step == QLatin1String("enter")) {
        QVERIFY(NameEdit(dialog));
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    } else {
        const QModelIndex item = ListedItem(dialog, arg);
        QVERIFY2(item.isValid(), qPrintable(QStringLiteral("not listed once: ") + arg));
        QTreeView* list = Entries(dialog);
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        // A double click is a click and then the double-click event, as the window system
        // sends it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, { }, at);
        if (step.startsWith(QLatin1String("double:")))
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, { }, at);
    }
}

// Counts the boxes that come up over the dialog (and dismisses each): the dialog must say what
// it finds in its own list, never in a box.
class BoxCounter {
public:
    BoxCounter()
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() != QLatin1String("dlgOpenMedia")) {
                ++m_count;
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        m_watch.start(50);
    }
    int Count() const { return m_count; }

private:
    QTimer m_watch;
    int m_count = 0;
};

bool MakeFile(const std::string& path, const std::string& content = "x")
{
    std::ofstream file(path, std::ios::binary);
    file << content;
    return bool(file);
}

// Every file and folder under root with its size, time and content: equal lists mean the
// folder was left untouched.
QStringList Snapshot(const std::string& root)
{
    QStringList lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        QString line = QString::fromStdString(entry.path().string()) + QLatin1Char(' ')
                       + QString::number(entry.last_write_time().time_since_epoch().count());
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(file)), { });
            line += QLatin1Char(' ') + QString::fromStdString(content);
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

} // namespace

class TestOpenDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    std::string m_dir; // canonical path of the test's folder

    std::string Path(const std::string& name) const { return m_dir + '/' + name; }

    // A folder of BigCount empty clips, c000000.bin on, alone in a folder of its own; made once
    // for the whole run.
    static constexpr int BigCount = 100000;
    std::unique_ptr<QTemporaryDir> m_bigRoot;
    std::string BigFolder()
    {
        if (!m_bigRoot) {
            m_bigRoot = std::make_unique<QTemporaryDir>();
            const std::string folder =
                    fs::canonical(m_bigRoot->path().toStdString()).string() + "/big";
            fs::create_directory(folder);
            for (int i = 0; i < BigCount; ++i) {
                const int fd = open(BigName(folder, i).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    close(fd);
            }
        }
        return fs::canonical(m_bigRoot->path().toStdString()).string() + "/big";
    }
    static std::string BigName(const std::string& folder, int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/c%06d.bin", i);
        return folder + name;
    }

    // Runs the test function's row tag in a child process under locale, generated into a
    // folder of the test's own (the machine need not have it); skips where it cannot be made.
    void RunUnderLocale(const QByteArray& locale, const char* tag)
    {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            QSKIP("localedef is missing (libc-bin): the order under another locale is not checked");
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        const QByteArray name = locale.left(locale.indexOf('.'));
        QProcess make;
        make.start(localedef, { QStringLiteral("-i"), QString::fromLatin1(name),
                                QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                locales.filePath(QString::fromLatin1(locale)) });
        QVERIFY(make.waitForFinished(120000));
        if (!QFileInfo(locales.filePath(QString::fromLatin1(locale) + "/LC_COLLATE")).exists())
            QSKIP(qPrintable(QStringLiteral("localedef could not make %1 (the locales package "
                                            "has its sources): %2")
                                 .arg(QString::fromLatin1(locale),
                                      QString::fromLocal8Bit(make.readAllStandardError()))));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        environment.insert(QStringLiteral("LOCPATH"), locales.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    { QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':')
                      + QString::fromLatin1(tag) });
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        // A row that skipped or ran nothing there proves nothing here.
        const QByteArray passed =
                "PASS   : TestOpenDialog::" + QByteArray(QTest::currentTestFunction());
        QVERIFY2(output.contains(passed), output.constData());
    }

    // Runs the test function's row tag in a child process whose root lacks the override of
    // file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a folder without
    // permissions cannot be read, as for any other user.
    void RunWithoutAccessOverride(const char* tag)
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is missing");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("REELMOND_TEST_NO_ACCESS_OVERRIDE"),
                           QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString caps = QStringLiteral("-dac_override,-dac_read_search");
        child.start(setpriv, { QStringLiteral("--bounding-set=") + caps,
                               QStringLiteral("--inh-caps=") + caps, QStringLiteral("--"),
                               QCoreApplication::applicationFilePath(),
                               QString::fromLatin1(QTest::currentTestFunction())
                                       + QLatin1Char(':') + QString::fromLatin1(tag) });
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        const QByteArray passed =
                "PASS   : TestOpenDialog::" + QByteArray(QTest::currentTestFunction());
        QVERIFY2(output.contains(passed), output.constData());
    }

    // Runs the dialog with start as its file name; handler acts once the dialog is up.
    bool Run(ui::OpenDialog& dialog, const std::function<void(QWidget*)>& handler)
    {
        return RunModal([&] { return dialog.Execute(); }, handler);
    }

    // Runs show, which opens the dialog; handler acts once the dialog is up.
    bool RunModal(const std::function<bool()>& show, const std::function<void(QWidget*)>& handler)
    {
        ModalWatcher watcher;
        bool done = false;
        watcher.handler = [&](QWidget* modal) {
            if (done || modal->objectName() != QLatin1String("dlgOpenMedia")) {
                QTest::keyClick(modal, Qt::Key_Escape);
                return;
            }
            done = true;
            handler(modal);
        };
        const bool confirmed = show();
        [&] { QVERIFY(done); }();
        return confirmed;
    }

private Q_SLOTS:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_dir = fs::canonical(m_temp->path().toStdString()).string();
        for (const char* name : { "a.bin", "B.BIN", "notes.txt", "axe.txt", "bad\xff.bin",
                                  ".hidden.bin" })
            QVERIFY(MakeFile(Path(name)));
        for (const char* name : { "sub", "\xe9" "dir", "gone" })
            QVERIFY(fs::create_directory(Path(name)));
        QVERIFY(MakeFile(Path("\xe9" "dir/clip.bin")));
        QVERIFY(MakeFile(Path("sub/in.bin")));
    }

    void cleanupTestCase()
    {
        // Listings still running hold nothing of the folder's, but end them before it goes.
        QThreadPool::globalInstance()->waitForDone(30000);
        m_bigRoot.reset();
    }

    void cleanup()
    {
        // QTemporaryDir leaves names that are not UTF-8 behind.
        fs::remove_all(m_dir);
        m_temp.reset();
    }

    // Neither a cancelled nor a confirmed use writes anything under $HOME, and a stale
    // settings file of Qt's own dialog, which names another folder, is not read: the dialog
    // opens in the folder of its file name (or, that folder gone, the nearest one left).
    void homeLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("removeFolder");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("cancelled") << QByteArray("@/sub/x.bin") << false
                                   << QStringList { } << false << QByteArray("@/sub/x.bin");
        QTest::newRow("a typed name") << QByteArray("@/sub/x.bin") << false
                                      << QStringList { "type:probe.bin" } << true
                                      << QByteArray("@/sub/probe.bin");
        QTest::newRow("a typed name, the folder gone")
            << QByteArray("@/gone/x.bin") << true << QStringList { "type:probe.bin" } << true
            << QByteArray("@/probe.bin");
    }
    void homeLeftAlone()
    {
        QFETCH(QByteArray, start);
        QFETCH(bool, removeFolder);
        QFETCH(QStringList, steps);
        QFETCH(bool, confirmed);
        QFETCH(QByteArray, result);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        start.replace('@', dir);
        result.replace('@', dir);

        fs::remove_all(testHome);
        fs::create_directories(testHome + "/.config");
        QVERIFY(fs::create_directory(Path("elsewhere")));
        QVERIFY(MakeFile(testHome + "/.config/QtProject.conf",
                         "[FileDialog]\nlastVisited=file://" + Path("elsewhere")
                             + "\nhistory=file://" + Path("elsewhere") + "\nviewMode=Detail\n"));
        if (removeFolder)
            fs::remove_all(Path("gone"));
        const QStringList before = Snapshot(testHome);

        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        const bool accepted = Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps)
                Step(modal, step);
            if (steps.isEmpty())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(accepted, confirmed);
        QCOMPARE(QByteArray::fromStdString(dialog.FileName), result);
        QCOMPARE(Snapshot(testHome), before);
    }

    // A typed wildcard pattern filters the list and keeps the dialog open; folders stay
    // listed, folders first, each in the folder list's order (a name that is not UTF-8 last).
    void patternFilters_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("*.txt") << "*.txt" << QStringList { "axe.txt", "notes.txt" };
        QTest::newRow("*") << "*"
                           << QStringList { "a.bin", "axe.txt", "B.BIN", "bad\uFFFD.bin",
                                            "notes.txt" };
        QTest::newRow("?x*") << "?x*" << QStringList { "axe.txt" };
        QTest::newRow("no match") << "*.mpg" << QStringList { };
        QTest::newRow("the offered filter, any case")
            << "*.BIN" << QStringList { "a.bin", "B.BIN", "bad\uFFFD.bin" };
    }
    void patternFilters()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        bool stayedOpen = false;
        QStringList listed;
        const bool accepted = Run(dialog, [&](QWidget* modal) {
            testsupport::TypeIntoOpenDialog(modal, pattern);
            QTest::qWait(50);
            stayedOpen = modal->isVisible();
            listed = Listed(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(!accepted);
        QVERIFY(stayedOpen);
        QCOMPARE(listed, QStringList({ "..", "gone", "sub", "\uFFFD" "dir" }) + files);
        QCOMPARE(dialog.FileName, Path("a.bin"));
    }

    // Every name is listed and reached; the result is the path's bytes, whatever they are. A
    // typed relative name resolves against the folder shown, an absolute one is taken as it
    // is, a folder's name enters it, and a name that is not there is returned unchanged.
    void namesAsBytes_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("the pre-filled path") << QByteArray("@/\xe9" "dir/clip.bin")
                                             << QStringList { "enter" }
                                             << QByteArray("@/\xe9" "dir/clip.bin");
        QTest::newRow("a chosen name that is not UTF-8")
            << QByteArray("@/a.bin") << QStringList { "click:bad\uFFFD.bin", "enter" }
            << QByteArray("@/bad\xff.bin");
        QTest::newRow("a chosen name, double-clicked")
            << QByteArray("@/a.bin") << QStringList { "double:bad\uFFFD.bin" }
            << QByteArray("@/bad\xff.bin");
        QTest::newRow("into a folder that is not UTF-8")
            << QByteArray("@/a.bin") << QStringList { "double:\uFFFD" "dir", "double:clip.bin" }
            << QByteArray("@/\xe9" "dir/clip.bin");
        QTest::newRow("up with ..") << QByteArray("@/\xe9" "dir/clip.bin")
                                    << QStringList { "double:..", "click:a.bin", "enter" }
                                    << QByteArray("@/a.bin");
        QTest::newRow("a typed name that is not there, no extension added")
            << QByteArray("@/a.bin") << QStringList { "type:new" } << QByteArray("@/new");
        QTest::newRow("a typed folder enters it")
            << QByteArray("@/a.bin") << QStringList { "type:sub", "type:x.bin" }
            << QByteArray("@/sub/x.bin");
        QTest::newRow("a typed absolute path")
            << QByteArray("@/a.bin") << QStringList { "type:/nowhere/x.bin" }
            << QByteArray("/nowhere/x.bin");
        QTest::newRow("~/ is the home folder")
            << QByteArray("@/a.bin") << QStringList { "type:~/new.bin" } << QByteArray("#/new.bin");
        QTest::newRow("$HOME is the home folder")
            << QByteArray("@/a.bin") << QStringList { "type:$HOME/new.bin" }
            << QByteArray("#/new.bin");
        QTest::newRow("Tab completes a name that is not UTF-8, bytes and all")
            << QByteArray("@/a.bin") << QStringList { "text:ba", "key:Tab@fileNameEdit", "enter" }
            << QByteArray("@/bad\xff.bin");
        QTest::newRow("Tab completes a folder, then a name in it")
            << QByteArray("@/a.bin")
            << QStringList { "text:su", "key:Tab@fileNameEdit", "key:i@fileNameEdit",
                             "key:Tab@fileNameEdit", "enter" }
            << QByteArray("@/sub/in.bin");
        QTest::newRow("Tab completes in a folder that is not UTF-8")
            << QByteArray("@/a.bin")
            << QStringList { "double:\uFFFD" "dir", "text:c", "key:Tab@fileNameEdit", "enter" }
            << QByteArray("@/\xe9" "dir/clip.bin");
        QTest::newRow("Home selects .., Enter goes up")
            << QByteArray("@/\xe9" "dir/clip.bin")
            << QStringList { "key:Home@entryList", "enter", "click:a.bin", "enter" }
            << QByteArray("@/a.bin");
    }
    void namesAsBytes()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, result);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        start.replace('@', dir);
        result.replace('@', dir);
        result.replace('#', QByteArray::fromStdString(testHome));
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        const bool accepted = Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps) {
                Step(modal, step);
                if (QTest::currentTestFailed() && modal->isVisible())
                    QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        QVERIFY(accepted);
        QCOMPARE(QByteArray::fromStdString(dialog.FileName), result);
    }

    // The dialog lists the files in the order Previous and Next step through them, whatever the
    // locale: a user who picks a clip and presses "+" gets the name listed below it. Folders
    // come first, in the same order. A row whose locale is not the test's own runs in a child
    // process under that locale, generated for the run.
    void orderIsTheFolderLists_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("C") << QByteArray("C.UTF-8") << QStringList { "..", "Pfad", "\u00D6tzi" };
        // Accented letters sort with their base letter, unlike in code-point order.
        QTest::newRow("German") << QByteArray("de_DE.UTF-8")
                                << QStringList { "..", "\u00D6tzi", "Pfad" };
    }
    void orderIsTheFolderLists()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, folders);
        if (qgetenv("LC_ALL") != locale) {
            RunUnderLocale(locale, QTest::currentDataTag());
            return;
        }
        // The locale really is in force, not silently replaced by C.
        QCOMPARE(QByteArray(std::setlocale(LC_COLLATE, nullptr)), locale);
        QVERIFY(fs::create_directory(Path("order")));
        for (const char* name : { "Zebra.bin", "\xc3\x84pfel.bin", "apfel.bin", "10.bin", "9.bin" })
            QVERIFY(MakeFile(Path("order/") + name));
        for (const char* name : { "Pfad", "\xc3\x96tzi" })
            QVERIFY(fs::create_directories(Path("order/") + name));

        navigation::FileList folderList(Path("order"));
        QStringList stepped;
        for (const std::string& name : folderList.Items())
            stepped << QString::fromStdString(name);
        if (locale.startsWith("de"))
            QCOMPARE(stepped.indexOf(QStringLiteral("\u00C4pfel.bin")),
                     stepped.indexOf(QStringLiteral("apfel.bin")) + 1);

        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("order/10.bin");
        QStringList listed;
        Run(dialog, [&](QWidget* modal) {
            listed = Listed(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(listed, folders + stepped);
    }

    // The keys of the desktop's file dialogs: where the dialog is and what its name field
    // shows afterwards.
    void keyboard_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("Backspace in the list goes up")
            << QByteArray("@/sub/x.bin") << QStringList { "key:Backspace@entryList" }
            << QByteArray("@") << "@/sub/x.bin";
        QTest::newRow("Backspace in the name field only edits it")
            << QByteArray("@/sub/x.bin") << QStringList { "key:End, Backspace@fileNameEdit" }
            << QByteArray("@/sub") << "@/sub/x.bi";
        QTest::newRow("Backspace in an empty name field goes up")
            << QByteArray("@/sub/x.bin") << QStringList { "text:", "key:Backspace@fileNameEdit" }
            << QByteArray("@") << "";
        QTest::newRow("Backspace that empties the name field stays")
            << QByteArray("@/sub/x.bin") << QStringList { "text:a", "key:Backspace@fileNameEdit" }
            << QByteArray("@/sub") << "";
        QTest::newRow("Backspace once the name field is empty goes up")
            << QByteArray("@/sub/x.bin")
            << QStringList { "text:a", "key:Backspace@fileNameEdit", "key:Backspace@fileNameEdit" }
            << QByteArray("@") << "";
        QTest::newRow("Backspace in an empty name field at the root stays")
            << QByteArray("/x.bin") << QStringList { "text:", "key:Backspace@fileNameEdit" }
            << QByteArray("/") << "";
        QTest::newRow("Alt+Up goes up") << QByteArray("@/sub/x.bin")
                                        << QStringList { "key:Alt+Up@fileNameEdit" }
                                        << QByteArray("@") << "@/sub/x.bin";
        QTest::newRow("Alt+Up twice") << QByteArray("@/sub/x.bin")
                                      << QStringList { "key:Alt+Up@entryList",
                                                       "key:Alt+Up@entryList" }
                                      << QByteArray("@/..") << "@/sub/x.bin";
        QTest::newRow("~ is the home folder")
            << QByteArray("@/a.bin") << QStringList { "type:~" } << QByteArray("#") << "";
        QTest::newRow("~/x is x in the home folder")
            << QByteArray("@/a.bin") << QStringList { "type:~/Videos" } << QByteArray("#/Videos")
            << "";
        QTest::newRow("$HOME is the home folder")
            << QByteArray("@/a.bin") << QStringList { "type:$HOME" } << QByteArray("#") << "";
        QTest::newRow("End selects the last name")
            << QByteArray("@/a.bin") << QStringList { "key:End@entryList" } << QByteArray("@")
            << "bad\uFFFD.bin";
        QTest::newRow("Home selects ..")
            << QByteArray("@/a.bin") << QStringList { "key:End@entryList", "key:Home@entryList" }
            << QByteArray("@") << "..";
        QTest::newRow("a click on .. shows it") << QByteArray("@/a.bin")
                                                << QStringList { "click:.." } << QByteArray("@")
                                                << "..";
        QTest::newRow("entering a folder from the list empties the field")
            << QByteArray("@/a.bin") << QStringList { "double:sub" } << QByteArray("@/sub") << "";
        QTest::newRow("Tab completes a folder")
            << QByteArray("@/a.bin") << QStringList { "text:su", "key:Tab@fileNameEdit" }
            << QByteArray("@") << "sub/";
        QTest::newRow("Tab completes in the home folder")
            << QByteArray("@/a.bin") << QStringList { "text:~/Vi", "key:Tab@fileNameEdit" }
            << QByteArray("@") << "~/Videos/";
        QTest::newRow("Tab completes ~ to the home folder")
            << QByteArray("@/a.bin") << QStringList { "text:~", "key:Tab@fileNameEdit" }
            << QByteArray("@") << "~/";
        QTest::newRow("Tab offers the names that begin alike")
            << QByteArray("@/a.bin")
            << QStringList { "type:*", "text:a", "key:Tab@fileNameEdit", "popup:Down",
                             "popup:Down", "popup:Return" }
            << QByteArray("@") << "axe.txt";
        QTest::newRow("Tab prefers a name in the typed case")
            << QByteArray("@/a.bin") << QStringList { "type:*", "text:b", "key:Tab@fileNameEdit" }
            << QByteArray("@") << "bad\uFFFD.bin";
    }
    void keyboard()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, folder);
        QFETCH(QString, name);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        const QByteArray home = QByteArray::fromStdString(testHome);
        start.replace('@', dir);
        folder.replace('@', dir).replace('#', home);
        if (folder == dir + "/..")
            folder = QByteArray::fromStdString(fs::path(m_dir).parent_path().string());
        name.replace(QLatin1Char('@'), QString::fromUtf8(dir));
        fs::create_directories(testHome + "/Videos");
        QVERIFY(fs::is_directory(testHome + "/Videos"));

        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        QByteArray shownFolder;
        QString shownName;
        Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps)
                Step(modal, step);
            shownFolder = testsupport::OpenDialogFolder(modal);
            shownName = NameEdit(modal) ? NameEdit(modal)->text() : QString();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(shownFolder, folder);
        QCOMPARE(shownName, name);
    }

    // The Up and Back buttons beside "Look in" (and Alt+Left for Back): Up goes to the folder
    // above, Back to the folders shown before, one at a time, newest first; Back is disabled
    // while there is none.
    void upAndBack_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("backEnabled");
        QTest::newRow("at first") << QByteArray("@/sub/x.bin") << QStringList { }
                                  << QByteArray("@/sub") << false;
        QTest::newRow("Up") << QByteArray("@/sub/x.bin") << QStringList { "button:upButton" }
                            << QByteArray("@") << true;
        QTest::newRow("Up, then Back")
            << QByteArray("@/sub/x.bin") << QStringList { "button:upButton", "button:backButton" }
            << QByteArray("@/sub") << false;
        QTest::newRow("into a folder, up, Back twice")
            << QByteArray("@/a.bin")
            << QStringList { "double:sub", "button:upButton", "button:backButton",
                             "button:backButton" }
            << QByteArray("@") << false;
        QTest::newRow("into a folder, Alt+Left")
            << QByteArray("@/a.bin") << QStringList { "double:sub", "key:Alt+Left@entryList" }
            << QByteArray("@") << false;
        QTest::newRow("a typed folder, Back")
            << QByteArray("@/a.bin") << QStringList { "type:sub", "button:backButton" }
            << QByteArray("@") << false;
        QTest::newRow("Up at the root stays there")
            << QByteArray("/x.bin") << QStringList { "button:upButton" } << QByteArray("/")
            << false;
    }
    void upAndBack()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, folder);
        QFETCH(bool, backEnabled);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        start.replace('@', dir);
        folder.replace('@', dir);
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        QByteArray shownFolder;
        bool back = false;
        QStringList hints;
        Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps)
                Step(modal, step);
            shownFolder = testsupport::OpenDialogFolder(modal);
            for (const char* name : { "upButton", "backButton" }) {
                auto* button = modal->findChild<QAbstractButton*>(QLatin1String(name));
                QVERIFY(button);
                QVERIFY(!button->icon().isNull());
                hints << button->toolTip();
            }
            back = modal->findChild<QAbstractButton*>(QStringLiteral("backButton"))->isEnabled();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(shownFolder, folder);
        QCOMPARE(back, backEnabled);
        QCOMPARE(hints, QStringList({ "Up one level (Alt+Up)", "Back (Alt+Left)" }));
    }

    // The places list beside the entries: the home folder, the clip's folder (and the
    // desktop's folders and mounted media where they exist, as places() checks); a click goes
    // there.
    void placesList()
    {
        fs::create_directories(testHome + "/Videos");
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("sub/in.bin");
        QStringList labels;
        QByteArray atHome;
        QByteArray inVideos;
        QByteArray backAtTheClip;
        Run(dialog, [&](QWidget* modal) {
            auto* places = modal->findChild<QListWidget*>(QStringLiteral("placesList"));
            QVERIFY(places);
            for (int i = 0; i < places->count(); ++i)
                labels << places->item(i)->text();
            Step(modal, QStringLiteral("place:Home"));
            atHome = testsupport::OpenDialogFolder(modal);
            Step(modal, QStringLiteral("place:Videos"));
            inVideos = testsupport::OpenDialogFolder(modal);
            Step(modal, QStringLiteral("place:Clip's folder: ") + QString::fromStdString(Path("sub")));
            backAtTheClip = testsupport::OpenDialogFolder(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // Mounted media of the machine, if any, come between them.
        QCOMPARE(labels.value(0), QStringLiteral("Home"));
        QCOMPARE(labels.value(1), QStringLiteral("Videos"));
        QCOMPARE(labels.value(labels.size() - 1),
                 QStringLiteral("Clip's folder: ") + QString::fromStdString(Path("sub")));
        QCOMPARE(atHome, QByteArray::fromStdString(testHome));
        QCOMPARE(inVideos, QByteArray::fromStdString(testHome + "/Videos"));
        QCOMPARE(backAtTheClip, QByteArray::fromStdString(Path("sub")));
    }

    // The folder shown deleted while the dialog is open (by another program: no key pressed):
    // the dialog goes to the nearest folder that is left and lists it afresh, without a box.
    void deletedFolderIsLeft_data()
    {
        QTest::addColumn<QByteArray>("removed");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the folder shown") << QByteArray("@/sub/deep") << QByteArray("@/sub")
                                          << QStringList { "..", "in.bin" };
        QTest::newRow("the folder shown and the one above it")
            << QByteArray("@/sub") << QByteArray("@")
            << QStringList { "..", "gone", "\uFFFD" "dir", "a.bin", "B.BIN", "bad\uFFFD.bin" };
    }
    void deletedFolderIsLeft()
    {
        QFETCH(QByteArray, removed);
        QFETCH(QByteArray, folder);
        QFETCH(QStringList, shown);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        removed.replace('@', dir);
        folder.replace('@', dir);
        QVERIFY(fs::create_directory(Path("sub/deep")));
        QVERIFY(MakeFile(Path("sub/deep/x.bin")));
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("sub/deep/x.bin");
        QByteArray before;
        QByteArray after;
        QStringList listed;
        BoxCounter boxes;
        Run(dialog, [&](QWidget* modal) {
            QVERIFY(WaitListed(modal));
            before = testsupport::OpenDialogFolder(modal);
            fs::remove_all(removed.toStdString());
            static_cast<void>(QTest::qWaitFor(
                    [&] { return testsupport::OpenDialogFolder(modal) != before; }, 5000));
            after = testsupport::OpenDialogFolder(modal);
            listed = Listed(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(before, QByteArray::fromStdString(Path("sub/deep")));
        QCOMPARE(after, folder);
        QCOMPARE(listed, shown);
        QCOMPARE(boxes.Count(), 0);
    }

    // A folder that cannot be read: the dialog goes there all the same, lists only "..", says
    // why where the entries would be, and shows no box; Up leaves it and the text goes. Run
    // as root, the row runs in a child process that lacks root's override of file access.
    void unreadableFolderSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("entered from the list") << QByteArray("@/a.bin")
                                               << QStringList { "double:locked" };
        QTest::newRow("typed") << QByteArray("@/a.bin") << QStringList { "type:locked" };
        QTest::newRow("opened in it") << QByteArray("@/locked/x.bin") << QStringList { };
    }
    void unreadableFolderSaysWhy()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, steps);
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("REELMOND_TEST_NO_ACCESS_OVERRIDE")) {
            RunWithoutAccessOverride(QTest::currentDataTag());
            return;
        }
        QVERIFY(fs::create_directory(Path("locked")));
        QVERIFY(MakeFile(Path("locked/x.bin")));
        fs::permissions(Path("locked"), fs::perms::none);
        const auto unlock = qScopeGuard(
                [&] { fs::permissions(Path("locked"), fs::perms::owner_all); });
        QVERIFY2(!platform::CanListFolder(Path("locked")), "the locked folder can be read");
        start.replace('@', QByteArray::fromStdString(m_dir));

        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        QByteArray folder;
        QStringList listed;
        QString why;
        bool whyShown = false;
        QByteArray folderAfterUp;
        bool whyShownAfterUp = true;
        BoxCounter boxes;
        Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps)
                Step(modal, step);
            listed = Listed(modal);
            folder = testsupport::OpenDialogFolder(modal);
            auto* message = modal->findChild<QLabel*>(QStringLiteral("listMessage"));
            QVERIFY(message);
            why = message->text();
            whyShown = message->isVisible();
            Step(modal, QStringLiteral("button:upButton"));
            QVERIFY(WaitListed(modal));
            folderAfterUp = testsupport::OpenDialogFolder(modal);
            whyShownAfterUp = message->isVisible();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(folder, QByteArray::fromStdString(Path("locked")));
        QCOMPARE(listed, QStringList { ".." });
        QCOMPARE(why, QStringLiteral("Dateizugriff verweigert."));
        QVERIFY(whyShown);
        QCOMPARE(folderAfterUp, QByteArray::fromStdString(m_dir));
        QVERIFY(!whyShownAfterUp);
        QCOMPARE(boxes.Count(), 0);
    }

    // Esc and Alt+C cancel from wherever the focus is; Alt+O confirms.
    void closingKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Esc in the name field") << "key:Esc@fileNameEdit" << false;
        QTest::newRow("Alt+C in the name field") << "key:Alt+C@fileNameEdit" << false;
        QTest::newRow("Alt+C in the list") << "key:Alt+C@entryList" << false;
        QTest::newRow("Alt+O in the list") << "key:Alt+O@entryList" << true;
    }
    void closingKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, confirmed);
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        bool closed = false;
        const bool accepted = Run(dialog, [&](QWidget* modal) {
            Step(modal, key);
            closed = QTest::qWaitFor([modal] { return !modal->isVisible(); }, 2000);
            if (!closed)
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(closed);
        QCOMPARE(accepted, confirmed);
    }

    // Tab goes round the parts in the order they are read: Look in, the places, the list, File
    // name, Files of type, Open, Cancel; Shift+Tab goes back the same way.
    void tabOrder()
    {
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        QStringList forward;
        QStringList backward;
        Run(dialog, [&](QWidget* modal) {
            auto* lookIn = modal->findChild<QWidget*>(QStringLiteral("lookInCombo"));
            QVERIFY(lookIn);
            modal->activateWindow();
            lookIn->setFocus(Qt::TabFocusReason);
            QVERIFY(QTest::qWaitFor([lookIn] { return lookIn->hasFocus(); }, 3000));
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                forward << QApplication::focusWidget()->objectName();
            }
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                backward << QApplication::focusWidget()->objectName();
            }
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(forward, QStringList({ "placesList", "entryList", "fileNameEdit",
                                        "fileTypeCombo", "openButton", "cancelButton" }));
        QCOMPARE(backward, QStringList({ "openButton", "fileTypeCombo", "fileNameEdit",
                                         "entryList", "placesList", "lookInCombo" }));
    }

    // Hidden names are left out, as in the folder list, until Ctrl+H shows them; Ctrl+H again
    // hides them.
    void hiddenEntries_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at first") << 0 << "entryList" << false;
        QTest::newRow("Ctrl+H") << 1 << "entryList" << true;
        QTest::newRow("Ctrl+H twice") << 2 << "entryList" << false;
        QTest::newRow("Ctrl+H in the name field") << 1 << "fileNameEdit" << true;
    }
    void hiddenEntries()
    {
        QFETCH(int, presses);
        QFETCH(QString, part);
        QFETCH(bool, shown);
        QVERIFY(fs::create_directory(Path(".hiddendir")));
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        QStringList listed;
        Run(dialog, [&](QWidget* modal) {
            for (int i = 0; i < presses; ++i)
                Step(modal, QStringLiteral("key:Ctrl+H@") + part);
            listed = Listed(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(listed.contains(QStringLiteral(".hidden.bin")), shown);
        QCOMPARE(listed.contains(QStringLiteral(".hiddendir")), shown);
        QVERIFY(listed.contains(QStringLiteral("a.bin")));
    }

    // A clip dropped on the window moves the dialog as an Open of it would have: the next Open
    // starts in the clip's folder with its name.
    void dropMovesTheDialog_data()
    {
        QTest::addColumn<QByteArray>("dropped");
        QTest::newRow("a clip of another folder") << QByteArray("@/sub/in.bin");
        QTest::newRow("another clip of the same folder") << QByteArray("@/B.BIN");
    }
    void dropMovesTheDialog()
    {
        QFETCH(QByteArray, dropped);
        dropped.replace('@', QByteArray::fromStdString(m_dir));
        testsupport::FakeMediaFactory media;
        media.defaultClip.frames = 1;
        ui::TfrmMain form({ }, media);
        form.dlgOpenMedia.FileName = Path("a.bin");

        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QFile::decodeName(dropped)) });
        ui::Guard([&] { form.FormDrop(data); });
        QVERIFY(std::count(media.log.begin(), media.log.end(), "open " + dropped.toStdString()));

        QByteArray folder;
        QString name;
        RunModal([&] {
            form.OpenandPlayFile1Click();
            return false;
        }, [&](QWidget* modal) {
            folder = testsupport::OpenDialogFolder(modal);
            name = NameEdit(modal) ? NameEdit(modal)->text() : QString();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(folder, dropped.left(dropped.lastIndexOf('/')));
        QCOMPARE(name, QString::fromUtf8(dropped));
    }

    // The places: the home folder, the desktop's Desktop and Videos and each mounted medium when
    // they exist, and the folder of the clip now open; each once, in that order.
    void places_data()
    {
        QTest::addColumn<QStringList>("made");   // folders made first
        QTest::addColumn<QByteArray>("desktop"); // the Desktop folder named
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("folders");
        const QStringList all { "home", "home/Desktop", "home/Videos", "media/usb2", "media/usb1",
                                "run/CARD" };
        QTest::newRow("all there")
            << all << QByteArray("@/home/Desktop")
            << QStringList { "Home", "Desktop", "Videos", "usb1", "usb2", "CARD",
                             "Clip's folder: @/sub" }
            << QStringList { "@/home", "@/home/Desktop", "@/home/Videos", "@/media/usb1",
                             "@/media/usb2", "@/run/CARD", "@/sub" };
        QTest::newRow("no user folders, no media")
            << QStringList { "home" } << QByteArray("@/home/Desktop")
            << QStringList { "Home", "Clip's folder: @/sub" } << QStringList { "@/home", "@/sub" };
        QTest::newRow("the desktop is the home folder")
            << all << QByteArray("@/home")
            << QStringList { "Home", "Videos", "usb1", "usb2", "CARD", "Clip's folder: @/sub" }
            << QStringList { "@/home", "@/home/Videos", "@/media/usb1", "@/media/usb2",
                             "@/run/CARD", "@/sub" };
    }
    void places()
    {
        QFETCH(QStringList, made);
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, folders);
        for (const QString& folder : made)
            QVERIFY(fs::create_directories(Path(folder.toStdString())));
        if (made.contains(QStringLiteral("run/CARD")))
            QVERIFY(MakeFile(Path("run/a file, not a medium")));
        const auto at = [&](QByteArray path) {
            return path.replace('@', QByteArray::fromStdString(m_dir)).toStdString();
        };
        const std::vector<ui::Place> places = ui::Places(
                { at("@/home"), at(desktop), at("@/home/Videos"), { at("@/media"), at("@/run") },
                  at("@/sub") });
        QStringList shownLabels;
        QStringList shownFolders;
        for (const ui::Place& place : places) {
            shownLabels << place.label;
            shownFolders << QString::fromStdString(place.folder);
        }
        const QString dir = QString::fromStdString(m_dir);
        QCOMPARE(shownLabels, labels.replaceInStrings(QStringLiteral("@"), dir));
        QCOMPARE(shownFolders, folders.replaceInStrings(QStringLiteral("@"), dir));
    }

    // The "Look in" box offers the places under the folders; choosing one goes there.
    void placesInLookIn()
    {
        fs::create_directories(testHome + "/Videos");
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        QByteArray inVideos;
        QByteArray backAtTheClip;
        Run(dialog, [&](QWidget* modal) {
            Step(modal, QStringLiteral("double:sub"));
            testsupport::ChooseInLookIn(modal, QStringLiteral("Videos"));
            inVideos = testsupport::OpenDialogFolder(modal);
            testsupport::ChooseInLookIn(
                    modal, QStringLiteral("Clip's folder: ") + QString::fromStdString(m_dir));
            backAtTheClip = testsupport::OpenDialogFolder(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(inVideos, QByteArray::fromStdString(testHome + "/Videos"));
        QCOMPARE(backAtTheClip, QByteArray::fromStdString(m_dir));
    }

    // The details: size and date of each file (none for folders); a click on a column's header
    // sorts by it, a second click the other way, folders first all the same; at first the
    // names are in the folder list's order.
    void detailsColumns_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // header sections clicked, in turn
        QTest::addColumn<QStringList>("order");
        const QStringList folders { "..", "Dir", "zdir" };
        const QStringList reversed { "..", "zdir", "Dir" };
        QTest::newRow("at first")
            << QList<int> { } << folders + QStringList { "big.bin", "Mid.bin", "small.bin" };
        QTest::newRow("by size")
            << QList<int> { 1 } << folders + QStringList { "small.bin", "Mid.bin", "big.bin" };
        QTest::newRow("by size, largest first")
            << QList<int> { 1, 1 } << reversed + QStringList { "big.bin", "Mid.bin", "small.bin" };
        QTest::newRow("by date")
            << QList<int> { 2 } << folders + QStringList { "Mid.bin", "small.bin", "big.bin" };
        QTest::newRow("by date, then by name again")
            << QList<int> { 2, 0 } << folders + QStringList { "big.bin", "Mid.bin", "small.bin" };
        QTest::newRow("names backwards")
            << QList<int> { 0 } << reversed + QStringList { "small.bin", "Mid.bin", "big.bin" };
    }
    void detailsColumns()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, order);
        QVERIFY(fs::create_directory(Path("cols")));
        const std::pair<const char*, int> files[] = { { "big.bin", 3000 }, { "Mid.bin", 500 },
                                                      { "small.bin", 10 } };
        const long long times[] = { 2000000000, 1000000000, 1500000000 }; // big, Mid, small
        for (size_t i = 0; i < 3; ++i) {
            const std::string path = Path("cols/") + files[i].first;
            QVERIFY(MakeFile(path, std::string(size_t(files[i].second), 'x')));
            const std::chrono::sys_seconds time { std::chrono::seconds(times[i]) };
            fs::last_write_time(path, fs::file_time_type::clock::from_sys(time));
        }
        QVERIFY(fs::create_directory(Path("cols/zdir")));
        QVERIFY(fs::create_directory(Path("cols/Dir")));

        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("cols/big.bin");
        QStringList listed;
        QStringList sizes;
        QStringList dates;
        Run(dialog, [&](QWidget* modal) {
            QHeaderView* header = Entries(modal) ? Entries(modal)->header() : nullptr;
            QVERIFY(header);
            QVERIFY(WaitListed(modal));
            for (const int section : clicks)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, { },
                                  QPoint(header->sectionViewportPosition(section)
                                                 + header->sectionSize(section) / 2,
                                         header->height() / 2));
            listed = Listed(modal);
            sizes = Listed(modal, 1);
            dates = Listed(modal, 2);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(listed, order);
        for (int i = 0; i < listed.size(); ++i) {
            const bool folder = i < 3;
            QVERIFY2(sizes[i].isEmpty() == folder, qPrintable(listed[i] + ": " + sizes[i]));
            QVERIFY2(dates[i].isEmpty() == folder, qPrintable(listed[i] + ": " + dates[i]));
        }
        // Different sizes and times show differently.
        QCOMPARE(QSet<QString>(sizes.begin() + 3, sizes.end()).size(), 3);
        QCOMPARE(QSet<QString>(dates.begin() + 3, dates.end()).size(), 3);
    }

    // A folder of 100,000 clips is read and sorted off the UI thread: the dialog handles events
    // all the while (no stall of a second), shows the busy cursor until the list is there, and
    // then lists every name in order.
    void bigFolderStaysResponsive_data()
    {
        QTest::addColumn<bool>("typed"); // the folder typed in the name field, else opened in it
        QTest::newRow("opened in it") << false;
        QTest::newRow("typed") << true;
    }
    void bigFolderStaysResponsive()
    {
        QFETCH(bool, typed);
        const std::string big = BigFolder();
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = typed ? Path("a.bin") : BigName(big, 0);

        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        bool measuring = !typed;
        bool seenBusy = false;
        QTimer ticks;
        ticks.setInterval(10);
        connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (measuring)
                longestStall = std::max(longestStall, now - lastTick);
            lastTick = now;
            if (QWidget* modal = QApplication::activeModalWidget())
                seenBusy = seenBusy || modal->cursor().shape() == Qt::BusyCursor;
        });
        clock.start();
        ticks.start();
        QStringList listed;
        Run(dialog, [&](QWidget* modal) {
            if (typed) {
                QVERIFY(WaitListed(modal));
                lastTick = clock.elapsed();
                measuring = true;
                Step(modal, QStringLiteral("type:") + QString::fromStdString(big));
                QCOMPARE(modal->cursor().shape(), Qt::BusyCursor);
            }
            listed = Listed(modal);
            measuring = false;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY2(longestStall < 1000,
                 qPrintable(QStringLiteral("the UI thread stalled %1 ms").arg(longestStall)));
        QVERIFY(seenBusy);
        QCOMPARE(listed.size(), BigCount + 1);
        QCOMPARE(listed.mid(0, 3), QStringList({ "..", "c000000.bin", "c000001.bin" }));
        QCOMPARE(listed.last(), QStringLiteral("c099999.bin"));
    }

    // Tab in the name field completes a name in a folder of 100,000 names without holding the
    // dialog (no stall of a second): the folder is read off the UI thread, typed as another
    // folder or the one shown while its list is still being read, and the answer comes once
    // it has been read, not while the key is handled.
    void tabInBigFolderStaysResponsive_data()
    {
        QTest::addColumn<bool>("shown"); // the big folder is the one shown, else typed
        QTest::newRow("a folder typed") << false;
        QTest::newRow("the folder shown, while it is read") << true;
    }
    void tabInBigFolderStaysResponsive()
    {
        QFETCH(bool, shown);
        const std::string big = BigFolder();
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = shown ? BigName(big, 0) : Path("a.bin");
        const QString typed =
                shown ? QStringLiteral("c099998") : QString::fromStdString(big + "/c099998");

        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        bool measuring = false;
        QTimer ticks;
        ticks.setInterval(10);
        connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (measuring)
                longestStall = std::max(longestStall, now - lastTick);
            lastTick = now;
        });
        clock.start();
        ticks.start();
        QString completed;
        bool stillReading = false;
        bool answeredInTheKey = true;
        Run(dialog, [&](QWidget* modal) {
            if (!shown)
                QVERIFY(WaitListed(modal));
            Step(modal, QStringLiteral("text:") + typed);
            stillReading = modal->cursor().shape() == Qt::BusyCursor;
            lastTick = clock.elapsed();
            measuring = true;
            testsupport::PressInOpenDialog(modal, QStringLiteral("fileNameEdit"),
                                           QKeySequence(Qt::Key_Tab));
            // Read on the UI thread, the answer would be there when the key has been handled.
            answeredInTheKey = NameEdit(modal)->text() != typed;
            const bool answered =
                    QTest::qWaitFor([&] { return NameEdit(modal)->text() != typed; }, 30000);
            // A tick after the answer measures the time up to it.
            QTest::qWait(50);
            measuring = false;
            QVERIFY(answered);
            completed = NameEdit(modal)->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        qInfo("longest stall of the UI thread from the Tab to its answer: %lld ms", longestStall);
        QVERIFY2(longestStall < 1000,
                 qPrintable(QStringLiteral("the UI thread stalled %1 ms").arg(longestStall)));
        QVERIFY2(!answeredInTheKey, "the folder was read while the Tab key was handled");
        QCOMPARE(completed, typed + QStringLiteral(".bin"));
        if (shown)
            QVERIFY(stillReading);
    }

    // A folder left before its list came never shows, not even once its reading has ended:
    // the list is the folder the user went to.
    void leftFolderNeverShows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a folder typed") << QStringList { "type:<dir>/sub" }
                                        << QStringList { "..", "in.bin" };
        QTest::newRow("Alt+Up") << QStringList { "key:Alt+Up@fileNameEdit" }
                                << QStringList { "..", "big" };
        QTest::newRow("a folder typed, then Alt+Up")
            << QStringList { "type:<dir>/sub", "key:Alt+Up@fileNameEdit" }
            << QStringList { "..", "gone", "sub", "\uFFFD" "dir", "a.bin", "B.BIN",
                             "bad\uFFFD.bin" };
    }
    void leftFolderNeverShows()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = BigName(BigFolder(), 0);
        QStringList listed;
        QStringList listedLater;
        Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps)
                Step(modal, QString(step).replace(QLatin1String("<dir>"),
                                                  QString::fromStdString(m_dir)));
            listed = Listed(modal);
            // Every reading started has ended, and what it sent has arrived.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
            QTest::qWait(100);
            listedLater = Listed(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(listed, shown);
        QCOMPARE(listedLater, shown);
    }

    // The dialog's own look: title, the one offered filter, the read-only check box.
    void parts()
    {
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = Path("a.bin");
        QString title;
        QString nameText;
        QStringList filters;
        bool readOnlyBox = false;
        Run(dialog, [&](QWidget* modal) {
            title = modal->windowTitle();
            nameText = NameEdit(modal) ? NameEdit(modal)->text() : QString();
            for (const QComboBox* combo : modal->findChildren<QComboBox*>())
                if (combo->objectName() == QLatin1String("fileTypeCombo"))
                    for (int i = 0; i < combo->count(); ++i)
                        filters << combo->itemText(i);
            for (const QCheckBox* box : modal->findChildren<QCheckBox*>())
                readOnlyBox = readOnlyBox || box->text() == QLatin1String("Open as read-only");
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(title, QStringLiteral("Select... "));
        QCOMPARE(nameText, QString::fromStdString(Path("a.bin")));
        QCOMPARE(filters, QStringList { "Pellow Bins (*.bin)" });
        QVERIFY(readOnlyBox);
    }
};

int main(int argc, char** argv)
{
    // A home of the test's own, the settings and data paths inside it; the libraries' caches
    // (fonts) kept elsewhere, since they are not the dialog's.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    testHome = root.filePath(QStringLiteral("home")).toStdString();
    fs::create_directories(testHome);
    setenv("HOME", testHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toLocal8Bit().constData(), 1);
    ui::Application application(argc, argv);
    TestOpenDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_opendialog.moc"
