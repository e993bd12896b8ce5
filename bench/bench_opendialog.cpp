// Opens the open dialog on folders of 20,000 and 100,000 empty clips and prints, from the
// dialog's creation: when the list first paints with entries in it, when it paints with all of
// them (the busy cursor gone), and the UI thread's longest stall meanwhile (the largest gap
// between the ticks of a 10 ms timer); and as the reference measured in the same run, a bare
// read of the folder with a stat of each file and one sort of the names, with the ratio of the
// whole list's time to it. Prints the median of a few runs per folder.
//
// Run:  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 build/bench/bench_opendialog [runs]
//  or:  tests/testbed/testbed-run build/bench/bench_opendialog [runs]   (under Xvfb)
#include "bench/ClipFolder.h"
#include "ui/OpenDialogWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int DefaultRuns = 3;
constexpr int TickMs = 10;
constexpr int GiveUpMs = 60000;

struct Run {
    double firstMs = -1; // the list painted with some entries
    double wholeMs = -1; // the list painted with every entry, the dialog no longer busy
    double stallMs = 0;  // the longest gap between two ticks, up to wholeMs
};

// Watches the list's paints; stops the loop once every entry is there.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* dialog, QAbstractItemView* list, int expectedRows, QElapsedTimer& clock,
               Run& run, QEventLoop& loop)
        : m_dialog(dialog), m_list(list), m_expected(expectedRows), m_clock(clock), m_run(run),
          m_loop(loop)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list->viewport() && event->type() == QEvent::Paint) {
            const int rows = m_list->model() ? m_list->model()->rowCount() : 0;
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            if (rows > 1 && m_run.firstMs < 0)
                m_run.firstMs = now;
            if (rows >= m_expected && m_dialog->cursor().shape() != Qt::BusyCursor
                && m_run.wholeMs < 0) {
                m_run.wholeMs = now;
                m_loop.quit();
            }
        }
        return false;
    }

private:
    QWidget* m_dialog;
    QAbstractItemView* m_list;
    int m_expected;
    QElapsedTimer& m_clock;
    Run& m_run;
    QEventLoop& m_loop;
};

Run OpenOnce(const std::string& folder, const std::string& firstName, int count)
{
    Run run;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticks;
    double lastTick = 0;
    ticks.setInterval(TickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (run.wholeMs < 0)
            run.stallMs = std::max(run.stallMs, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(GiveUpMs, &loop, &QEventLoop::quit);

    clock.start();
    ticks.start();
    ui::OpenDialogWindow dialog(nullptr, folder + "/" + firstName);
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("entryList"));
    if (!list) {
        std::fprintf(stderr, "bench_opendialog: the dialog has no entryList\n");
        std::exit(1);
    }
    // The rows: "..", then every clip.
    PaintWatch watch(&dialog, list, count + 1, clock, run, loop);
    list->viewport()->installEventFilter(&watch);
    dialog.show();
    loop.exec();
    list->viewport()->removeEventFilter(&watch);
    return run;
}

// The reference: what any listing of the folder must do, on one thread, nothing shown.
double BareMs(const std::string& folder)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = readdir(dir)) {
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return double(clock.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    std::printf("locale %s, platform %s, %d runs each (median)\n",
                qPrintable(QLocale::system().name()),
                qPrintable(QGuiApplication::platformName()), runs);
    for (const int count : { 20000, 100000 }) {
        std::string base =
                std::filesystem::temp_directory_path().string() + "/bench_opendialog_XXXXXX";
        if (!mkdtemp(base.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        const std::vector<std::string> names = bench::MakeClipFolder(base, size_t(count), 20261217);
        std::vector<double> first;
        std::vector<double> whole;
        std::vector<double> stall;
        std::vector<double> bare;
        for (int i = 0; i < runs; ++i) {
            bare.push_back(BareMs(base));
            const Run run = OpenOnce(base, names.front(), count);
            if (run.wholeMs < 0)
                std::fprintf(stderr, "bench_opendialog: the list never showed all %d clips\n",
                             count);
            first.push_back(run.firstMs);
            whole.push_back(run.wholeMs);
            stall.push_back(run.stallMs);
        }
        std::filesystem::remove_all(base);
        std::printf("%6d clips: first entries %7.1f ms, whole list %7.1f ms, longest UI stall "
                    "%7.1f ms; bare read + stat + sort %6.1f ms, whole list / bare %.2f\n",
                    count, Median(first), Median(whole), Median(stall), Median(bare),
                    Median(whole) / Median(bare));
    }
    return 0;
}
