// "+" and "-" as a user meets them, with real GStreamer decoding of generated clips in the real
// window: the new clip's first picture, made while the clip before played, is painted before
// the new clip's stream is even made, it is the very frame that clip's playback then shows
// (no seam), and it is what the screen shows right after the key; a clip rewritten since its
// picture was made shows none of its old picture.
#include "tests/support/ClipMaker.h"

#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "platform/gst/FirstPicture.h"
#include "platform/gst/GstStateChange.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

// Counts the playbacks that got as far as making their stream.
class CountingFactory : public platform::MediaStreamFactory {
public:
    explicit CountingFactory(platform::MediaStreamFactory& media) : m_media(media) { }
    std::unique_ptr<platform::MediaStream> Create() override
    {
        ++plays;
        return m_media.Create();
    }
    int plays = 0;

private:
    platform::MediaStreamFactory& m_media;
};

// Counts the first pictures made (or failed) so far.
class CountingPictures : public platform::FirstPictureMaker {
public:
    explicit CountingPictures(platform::FirstPictureMaker& pictures) : m_pictures(pictures) { }
    std::unique_ptr<platform::FirstPictureJob> Start(const std::string& path, QSize size,
                                                     std::function<void()> done) override
    {
        return m_pictures.Start(path, size, [this, done] {
            ++finished;
            done();
        });
    }
    int finished = 0;

private:
    platform::FirstPictureMaker& m_pictures;
};

class Viewer : public CountingFactory, public ui::TfrmMain {
public:
    Viewer(std::vector<std::string> arguments, platform::MediaStreamFactory& media,
           platform::FirstPictureMaker& pictures)
        : CountingFactory(media), TfrmMain(std::move(arguments), *this, &pictures)
    {
    }
};

// Every picture the video area paints, with the name line and the streams made by then.
struct Paint {
    QImage frame;
    QString nameLine;
    int plays = 0;
};

class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(Viewer& form) : m_form(form) { form.TV->installEventFilter(this); }
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back({ m_form.TV->Frame().copy(), m_form.lName->text(), m_form.plays });
        return false;
    }

private:
    Viewer& m_form;
};

// The largest difference of any channel between a and b (the same size), 256 when they differ
// in size.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            largest = std::max({ largest, std::abs(qRed(p[column]) - qRed(q[column])),
                                 std::abs(qGreen(p[column]) - qGreen(q[column])),
                                 std::abs(qBlue(p[column]) - qBlue(q[column])) });
    }
    return largest;
}

// The colour a picture shows at its centre.
QRgb CentreOf(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

bool IsBlue(QRgb colour)
{
    return qBlue(colour) > 150 && qRed(colour) < 100 && qGreen(colour) < 100;
}

bool IsWhite(QRgb colour)
{
    return qRed(colour) > 200 && qGreen(colour) > 200 && qBlue(colour) > 200;
}

// Reads one pixel of the screen every millisecond on a thread and a display connection of its
// own, so that what the screen shows while the UI thread is busy is seen too.
class PixelReader {
public:
    PixelReader(QPoint at, int forMs)
    {
        m_thread = std::thread([this, at, forMs] {
            xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(connection)) {
                xcb_disconnect(connection);
                return;
            }
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            const auto start = std::chrono::steady_clock::now();
            for (auto next = start; next - start < std::chrono::milliseconds(forMs); next += std::chrono::milliseconds(1)) {
                std::this_thread::sleep_until(next);
                xcb_get_image_reply_t* reply = xcb_get_image_reply(
                    connection,
                    xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
                    nullptr);
                if (reply && xcb_get_image_data_length(reply) >= 4) {
                    const uint8_t* bgrx = xcb_get_image_data(reply);
                    colours.push_back(qRgb(bgrx[2], bgrx[1], bgrx[0]));
                }
                std::free(reply);
            }
            xcb_disconnect(connection);
        });
    }
    ~PixelReader() { Wait(); }
    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<QRgb> colours; // read after Wait

private:
    std::thread m_thread;
};

// Appends zero bytes to path up to size (the demuxer reads past them as past a stream's end).
bool PadTo(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const qint64 missing = size - file.size();
    return missing >= 0 && file.write(QByteArray(int(missing), '\0')) == missing;
}

} // namespace

class TestPrepared : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<platform::MediaStreamFactory> m_media;
    std::unique_ptr<platform::FirstPictureMaker> m_pictures;

    QString Clip(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = testsupport::ClipMakerMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(m_dir.isValid());
        // A moving picture, so that each frame differs from the next; sizes other than the
        // video area's, an interlaced one among them, so that the stretch and the
        // deinterlacing are those of playback.
        struct Spec {
            const char* name;
            QSize size;
            bool interlaced;
        };
        for (const Spec& spec : { Spec { "a.bin", { 320, 240 }, false }, Spec { "b.bin", { 720, 576 }, false },
                                  Spec { "c.bin", { 720, 576 }, true }, Spec { "d.bin", { 1280, 720 }, false } }) {
            testsupport::ClipOptions options;
            options.size = spec.size;
            options.seconds = 6;
            options.toneHz = 440;
            options.picture = testsupport::Picture::Moving;
            options.interlaced = spec.interlaced;
            QVERIFY(!testsupport::MakeClip(Clip(spec.name), options).isEmpty());
        }
        m_startDir = QDir::currentPath();
        m_media = platform::CreateGstMediaStreamFactory();
        m_pictures = platform::gst::CreateFirstPictureMaker();
    }

    void init()
    {
        playback::StopRequested = false;
        playback::IsPlaying = false;
        playback::ClosePending = false;
    }

    void cleanup()
    {
        platform::DirectDrawObject.reset();
        QDir::setCurrent(m_startDir);
    }

    void stepShowsTheFirstFrameAtOnce_data()
    {
        QTest::addColumn<QString>("from");   // started by "+" from the clip before it
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("nameLine");
        QTest::newRow("+ to an interlaced SD clip") << "b.bin" << "+" << "3 / 4 : c.bin";
        QTest::newRow("+ to an HD clip") << "c.bin" << "+" << "4 / 4 : d.bin";
        QTest::newRow("- to an SD clip") << "c.bin" << "-" << "2 / 4 : b.bin";
        QTest::newRow("- to a small clip") << "b.bin" << "-" << "1 / 4 : a.bin";
    }
    void stepShowsTheFirstFrameAtOnce()
    {
        QFETCH(QString, from);
        QFETCH(QString, key);
        QFETCH(QString, nameLine);
        // The clip before from, so that "+" starts from as the outermost playback.
        const char* before = from == "b.bin" ? "a.bin" : "b.bin";
        CountingPictures pictures(*m_pictures);
        auto form = std::make_unique<Viewer>(std::vector<std::string> { QFile::encodeName(Clip(before)).toStdString() },
                                             *m_media, pictures);
        form->FormCreate();
        form->Timer1.stop();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        PaintRecorder recorder(*form);
        int playsBefore = -1;
        QImage onScreen;
        bool grabbing = false;
        const auto grab = [&] {
            const QPoint corner = form->TV->mapToGlobal(QPoint(0, 0));
            onScreen = QGuiApplication::primaryScreen()
                           ->grabWindow(0, corner.x(), corner.y(), form->TV->width(), form->TV->height())
                           .toImage();
        };
        // From's neighbours are made while it plays (both, however long a loaded machine takes);
        // then the step, and the screen read at the new playback's first event handling.
        QTimer ready;
        QElapsedTimer playing;
        connect(&ready, &QTimer::timeout, form.get(), [&] {
            if (form->plays == 0)
                playing.start();
            if (form->plays != 1 || (pictures.finished < 2 && playing.elapsed() < 4000))
                return;
            ready.stop();
            playsBefore = form->plays;
            QTimer::singleShot(0, form.get(), [&] {
                grabbing = true;
                grab();
            });
            QTest::keyClick(form.get(), key.at(0).toLatin1());
        });
        ready.start(50);
        playing.start();
        QTest::keyClick(form.get(), '+'); // plays from; returns when every playback has ended
        QVERIFY(playsBefore > 0);
        QVERIFY(grabbing);

        // The first picture painted under the new name line, and the first its stream made.
        const Paint* prepared = nullptr;
        const Paint* streamed = nullptr;
        for (const Paint& paint : recorder.paints) {
            if (paint.nameLine != nameLine)
                continue;
            if (!prepared)
                prepared = &paint;
            if (paint.plays > playsBefore) {
                streamed = &paint;
                break;
            }
        }
        QVERIFY(prepared && streamed);
        QCOMPARE(prepared->plays, playsBefore); // painted before the clip's stream was made
        QVERIFY2(LargestDifference(prepared->frame, streamed->frame) <= 2,
                 qPrintable(QStringLiteral("the first picture differs from the clip's first frame by %1 levels")
                                .arg(LargestDifference(prepared->frame, streamed->frame))));
        QVERIFY2(LargestDifference(onScreen, prepared->frame) <= 2,
                 qPrintable(QStringLiteral("the screen differs from the first frame by %1 levels")
                                .arg(LargestDifference(onScreen, prepared->frame))));
        form.reset();
    }

    // A clip overwritten in place while its neighbour plays, by another of the same size whose
    // write time is then set back (cp -p, an editor that keeps the time): "+" shows the clip on
    // disk, never the picture made of the old one, on the screen (its centre read every
    // millisecond) or in any paint.
    void rewrittenClipShowsNoOldPicture()
    {
        const QString folder = m_dir.filePath(QStringLiteral("rewritten"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("rewritten")));
        const auto make = [](const QString& path, const char* colour, double seconds) {
            testsupport::ClipOptions options;
            options.colour = QString::fromLatin1(colour);
            options.seconds = seconds;
            return !testsupport::MakeClip(path, options).isEmpty();
        };
        const QString first = folder + QStringLiteral("/a.bin"), second = folder + QStringLiteral("/b.bin"),
                      third = folder + QStringLiteral("/c.bin"), white = m_dir.filePath(QStringLiteral("white.bin"));
        QVERIFY(make(first, "red", 2) && make(second, "green", 8) && make(third, "blue", 2) && make(white, "white", 2));
        const qint64 size = std::max(QFileInfo(third).size(), QFileInfo(white).size());
        QVERIFY(PadTo(third, size) && PadTo(white, size));
        QFile replacement(white);
        QVERIFY(replacement.open(QIODevice::ReadOnly));
        const QByteArray whiteBytes = replacement.readAll();

        CountingPictures pictures(*m_pictures);
        auto form = std::make_unique<Viewer>(std::vector<std::string> { QFile::encodeName(first).toStdString() },
                                             *m_media, pictures);
        form->FormCreate();
        form->Timer1.stop();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        PaintRecorder recorder(*form);
        std::unique_ptr<PixelReader> reader;
        int preparedAtKey = -1;
        bool rewritten = false;
        QTimer ready;
        QElapsedTimer playing;
        connect(&ready, &QTimer::timeout, form.get(), [&] {
            if (form->plays == 0)
                playing.start();
            if (form->plays != 1 || (pictures.finished < 2 && playing.elapsed() < 6000))
                return;
            ready.stop();
            preparedAtKey = pictures.finished;
            // In place, as cp does it: the same inode, truncated and written, its times put back.
            struct stat before { };
            const QByteArray name = QFile::encodeName(third);
            if (stat(name.constData(), &before) != 0)
                return;
            QFile file(third);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(whiteBytes) != whiteBytes.size())
                return;
            file.close();
            const timespec times[2] = { before.st_atim, before.st_mtim };
            struct stat after { };
            rewritten = utimensat(AT_FDCWD, name.constData(), times, 0) == 0 && stat(name.constData(), &after) == 0
                && after.st_ino == before.st_ino && after.st_size == before.st_size
                && after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
            const QPoint centre = form->TV->mapToGlobal(QPoint(form->TV->width() / 2, form->TV->height() / 2));
            reader = std::make_unique<PixelReader>(centre * form->devicePixelRatio(), 1000);
            QTest::keyClick(form.get(), '+');
        });
        ready.start(50);
        playing.start();
        QTest::keyClick(form.get(), '+'); // plays b.bin; returns when every playback has ended
        QVERIFY(rewritten);
        QVERIFY2(preparedAtKey >= 2, "the neighbours' pictures were not made in time");
        QVERIFY(reader);
        reader->Wait();
        const std::vector<QRgb>& onScreen = reader->colours;

        int blue = 0, whiteShown = 0;
        for (const QRgb colour : onScreen) {
            blue += IsBlue(colour);
            whiteShown += IsWhite(colour);
        }
        const QString readings = QStringLiteral("of %1 readings of the screen in the second after the key, %2 showed the old clip, %3 the new one")
                                     .arg(onScreen.size()).arg(blue).arg(whiteShown);
        qInfo("%s", qPrintable(readings));
        QVERIFY2(blue == 0 && whiteShown > 0, qPrintable(readings));
        int paints = 0;
        for (const Paint& paint : recorder.paints) {
            if (paint.nameLine != QStringLiteral("3 / 3 : c.bin"))
                continue;
            ++paints;
            QVERIFY2(!IsBlue(CentreOf(paint.frame)),
                     qPrintable(QStringLiteral("paint %1 under the new name showed the old clip").arg(paints)));
        }
        QVERIFY(paints > 0);
        form.reset();
    }
};

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    TestPrepared test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prepared.moc"
