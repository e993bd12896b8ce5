/*
 * Plays scripted clips and hands out scripted first pictures, with no decoding behind them. A
 * stream copies its FakeClip at OpenFile and then counts through it call by call: Opening reports,
 * late updates, frames, the end. Streams and the picture maker write to the factory's log through
 * a reference, so the factory must outlive them. A picture job's state is shared between the job
 * handed out and the maker, which changes it in Finish on the caller's thread.
 */
#include "FakeMedia.h"

#include "platform/Errors.h"

#include <QThread>

namespace testsupport {

namespace {

class FakeStream : public platform::MediaStream {
public:
    explicit FakeStream(FakeMediaFactory& factory) : m_factory(factory)
    {
        ++m_factory.liveStreams;
        // The peak shows whether one stream was released before the next was created: it stays at
        // 1 if so, and reaches 2 if they overlapped.
        m_factory.maxLiveStreams = std::max(m_factory.maxLiveStreams, m_factory.liveStreams);
        Log("create");
    }
    ~FakeStream() override
    {
        --m_factory.liveStreams;
        Log("release");
    }

    void AddVideoStream(const platform::VideoDevice*, QSize frameSize) override
    {
        m_size = frameSize;
        Log("video");
    }
    void AddAudioStream() override
    {
        Log("audio");
        // This goes by defaultClip, not by the path's entry in clips; the attempt is in the log
        // even when it throws.
        if (!m_factory.defaultClip.hasAudio)
            throw platform::EOleSysError(-1, "no audio output");
    }
    void OpenFile(const std::string& path) override
    {
        m_path = path;
        auto it = m_factory.clips.find(path);
        // A copy, so changing clips afterwards does not affect a stream that has its file open.
        m_clip = it == m_factory.clips.end() ? m_factory.defaultClip : it->second;
        Log("open " + path);
    }
    platform::OpenStatus WaitForOpen() override
    {
        // With openSlices 2, the first two calls report Opening and the third goes on to open or
        // throw.
        if (m_openSlices++ < m_clip.openSlices)
            return platform::OpenStatus::Opening;
        // A clip that does not open fails here, after its Opening reports; OpenFile itself has
        // returned normally.
        if (!m_clip.opens)
            throw platform::EOleSysError(-2, "cannot open");
        m_opened = true;
        return platform::OpenStatus::Opened;
    }
    void PrepareVideo() override
    {
        Log("prepare");
        if (!m_opened)
            throw platform::EOleSysError(-3, "Kein Videostrom");
    }
    void Run() override { Log("run"); }
    platform::FrameStatus Update() override
    {
        // Late updates come before the first frame and use none up: lateUpdates 2 and frames 3
        // give two Late, three NewFrame, then Ended for each further call. Late ones are not
        // logged.
        if (m_late < m_clip.lateUpdates) {
            ++m_late;
            return platform::FrameStatus::Late;
        }
        if (m_frame >= m_clip.frames) {
            Log("end");
            return platform::FrameStatus::Ended;
        }
        if (m_clip.frameMs > 0)
            QThread::msleep(unsigned(m_clip.frameMs));
        // Counted before logging, so the first frame is logged as 1.
        ++m_frame;
        m_image = QImage(m_size, QImage::Format_RGB32);
        m_image.fill(m_clip.colour);
        Log("update " + m_path + " " + std::to_string(m_frame));
        return platform::FrameStatus::NewFrame;
    }
    QImage CurrentFrame() const override { return m_image; }
    void Stop() override { Log("stop"); }

private:
    void Log(const std::string& what) { m_factory.log.push_back(what); }

    FakeMediaFactory& m_factory;
    FakeClip m_clip;
    std::string m_path;
    QSize m_size;
    QImage m_image;
    int m_frame = 0;
    int m_late = 0;
    int m_openSlices = 0;
    bool m_opened = false;
};

} // namespace

// Owned by the FakePictureJob handed out. The maker's weak pointer lets Finish see that the caller
// has dropped the job.
struct FakePictureMaker::Job {
    platform::FirstPictureJob::State state = platform::FirstPictureJob::State::Working;
    QImage picture; // what it gives once finished
    std::function<void()> done;
};

namespace {

class FakePictureJob : public platform::FirstPictureJob {
public:
    explicit FakePictureJob(std::shared_ptr<FakePictureMaker::Job> job) : m_job(std::move(job)) { }
    State Poll() override { return m_job->state; }
    QImage Picture() const override { return m_job->state == State::Ready ? m_job->picture : QImage(); }

private:
    std::shared_ptr<FakePictureMaker::Job> m_job; // the maker holds it weakly: released, it is gone
};

} // namespace

std::unique_ptr<platform::FirstPictureJob> FakePictureMaker::Start(const std::string& path, QSize size,
                                                                  std::function<void()> done)
{
    m_media.log.push_back("prepare " + path);
    auto it = m_media.clips.find(path);
    const FakeClip clip = it == m_media.clips.end() ? m_media.defaultClip : it->second;
    auto job = std::make_shared<Job>();
    job->done = std::move(done);
    // The picture is made now but Picture withholds it until the state is Ready. Left null, it
    // makes Finish report Failed.
    if (clip.opens && clip.frames > 0) {
        job->picture = QImage(size, QImage::Format_RGB32);
        job->picture.fill(clip.colour);
    }
    m_jobs.push_back(job);
    return std::make_unique<FakePictureJob>(job);
}

void FakePictureMaker::Finish()
{
    // Strong references keep the jobs alive through the loop, even if a done callback releases one
    // of them.
    std::vector<std::shared_ptr<Job>> finishing;
    for (const std::weak_ptr<Job>& weak : m_jobs)
        if (std::shared_ptr<Job> job = weak.lock(); job && job->state == platform::FirstPictureJob::State::Working)
            finishing.push_back(job);
    // Emptied before the callbacks run: a job started from within done joins the fresh list and
    // waits for the next Finish.
    m_jobs.clear();
    for (const std::shared_ptr<Job>& job : finishing) {
        job->state = job->picture.isNull() ? platform::FirstPictureJob::State::Failed
                                           : platform::FirstPictureJob::State::Ready;
        // The finishing list holds one reference and the caller's job the other. A count of 1
        // means an earlier callback released this job, so its done is not run.
        if (job.use_count() > 1) // not released meanwhile
            job->done();
    }
}

std::unique_ptr<platform::MediaStream> FakeMediaFactory::Create()
{
    // Fails before a stream exists, so neither the log nor the stream counts change.
    if (createFails)
        throw platform::EOleSysError(-4, "no pipeline");
    return std::make_unique<FakeStream>(*this);
}

} // namespace testsupport
