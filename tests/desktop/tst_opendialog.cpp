// The open dialog as a user meets it under X: what it lists (every name, also one that is not
// UTF-8), how a typed name, folder or wildcard pattern is taken, that the chosen path comes
// back byte for byte, and that using it leaves the home folder as it was.
#include "tests/support/DialogInput.h"
#include "tests/support/ModalWatcher.h"

#include "ui/Application.h"
#include "ui/OpenDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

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

QListWidget* Entries(QWidget* dialog)
{
    return dialog->findChild<QListWidget*>(QStringLiteral("entryList"));
}

// The names the list shows, in its order.
QStringList Listed(QWidget* dialog)
{
    QStringList names;
    if (QListWidget* list = Entries(dialog))
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
    return names;
}

QListWidgetItem* ListedItem(QWidget* dialog, const QString& text)
{
    QListWidget* list = Entries(dialog);
    const QList<QListWidgetItem*> found =
        list ? list->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem*> { };
    return found.size() == 1 ? found.first() : nullptr;
}

// One user step in the dialog: "type:TEXT" (then Enter), "enter" (Enter on the field as it
// is), "click:NAME" or "double:NAME" on a listed name.
void Step(QWidget* dialog, const QString& step)
{
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("type:"))) {
        testsupport::TypeIntoOpenDialog(dialog, arg);
    } else if (step == QLatin1String("enter")) {
        QVERIFY(NameEdit(dialog));
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    } else {
        QListWidgetItem* item = ListedItem(dialog, arg);
        QVERIFY2(item, qPrintable(QStringLiteral("not listed once: ") + arg));
        QListWidget* list = Entries(dialog);
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        // A double click is a click and then the double-click event, as the window system
        // sends it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, { }, at);
        if (step.startsWith(QLatin1String("double:")))
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, { }, at);
    }
}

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

    // Runs the dialog with start as its file name; handler acts once the dialog is up.
    bool Run(ui::OpenDialog& dialog, const std::function<void(QWidget*)>& handler)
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
        const bool confirmed = dialog.Execute();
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
    }

    void cleanup() { m_temp.reset(); }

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
    }
    void namesAsBytes()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, result);
        const QByteArray dir = QByteArray::fromStdString(m_dir);
        start.replace('@', dir);
        result.replace('@', dir);
        ui::OpenDialog dialog(nullptr);
        dialog.FileName = start.toStdString();
        const bool accepted = Run(dialog, [&](QWidget* modal) {
            for (const QString& step : steps) {
                Step(modal, step);
                if (QTest::currentTestFailed())
                    QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        QVERIFY(accepted);
        QCOMPARE(QByteArray::fromStdString(dialog.FileName), result);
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
