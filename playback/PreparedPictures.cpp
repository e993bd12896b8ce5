/*
 * Works through a short list of entries, each waiting, being made, holding a picture or failed,
 * with at most one job running. PrepareAround rebuilds the list in order of need, StartNext begins
 * the first waiting entry, and the job's callback, Finished, stores the result and calls StartNext
 * again. Picture and Keep serve the playback from the same list.
 */
#include "playback/PreparedPictures.h"

#include <algorithm>
#include <utility>

namespace playback {

namespace {

// The clips either side and the playing one; a few more while playbacks are cut short before
// they prepare (a held key).
constexpr size_t MaxEntries = 4;

} // namespace

PreparedPictures::PreparedPictures(platform::FirstPictureMaker& maker) : m_maker(maker) { }

PreparedPictures::~PreparedPictures() = default;

PreparedPictures::Entry* PreparedPictures::Find(const std::string& path)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& entry) { return entry.path == path; });
    // Points into the vector: valid only until m_entries is next changed.
    return it == m_entries.end() ? nullptr : &*it;
}

QImage PreparedPictures::Picture(const std::string& path,
                                 const std::optional<platform::FileStamp>& stamp)
{
    Entry* entry = Find(path);
    if (!entry || entry->picture.isNull())
        return { };
    // Two empty stamps would compare equal, so a stamp must be present before the comparison
    // counts.
    if (stamp && entry->stamp == stamp)
        return entry->picture;
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    return { };
}

void PreparedPictures::Keep(const std::string& path, const platform::FileStamp& stamp,
                            const QImage& frame)
{
    if (frame.isNull())
        return;
    Entry* entry = Find(path);
    if (!entry) {
        m_entries.push_back({ path, { }, { }, { }, false, 0 });
        entry = &m_entries.back();
    }
    const bool wasMaking = entry->job != nullptr;
    entry->job.reset(); // the playback has shown what it would have made
    entry->stamp = stamp;
    // A deep copy: plain assignment would share the frame's buffer beyond the playback.
    entry->picture = frame.copy();
    entry->failed = false;
    entry->age = ++m_age;
    Prune(path);
    // The dropped job was the one holding the others back, so the next is started from here.
    if (wasMaking)
        StartNext();
}

void PreparedPictures::PrepareAround(const std::string& current,
                                     const std::vector<std::string>& neighbours, QSize size)
{
    m_size = size;
    // Each path may appear once only, because its entry is moved out of m_entries below.
    std::vector<std::string> wanted;
    for (const std::string& path : neighbours)
        if (path != current && std::find(wanted.begin(), wanted.end(), path) == wanted.end())
            wanted.push_back(path);

    std::vector<Entry> kept;
    for (const std::string& path : wanted) {
        Entry* found = Find(path);
        Entry entry = found ? std::move(*found) : Entry { path, { }, { }, { }, false, 0 };
        // A file changed since its picture was made (or failed) is made again, as is a
        // picture of another size.
        if (!entry.job && (entry.failed || !entry.picture.isNull())
            && (platform::StampOf(path) != entry.stamp
                || (!entry.picture.isNull() && entry.picture.size() != size))) {
            // Without picture, failure or job the entry counts as waiting, and StartNext takes it
            // up again.
            entry.picture = QImage();
            entry.failed = false;
        }
        entry.age = ++m_age;
        kept.push_back(std::move(entry));
    }
    if (Entry* found = current.empty() ? nullptr : Find(current))
        kept.push_back(std::move(*found));
    m_entries = std::move(kept); // the others' jobs are cancelled here
    StartNext();
}

void PreparedPictures::StartNext()
{
    if (std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.job != nullptr; }))
        return;
    for (Entry& entry : m_entries) {
        if (entry.job || entry.failed || !entry.picture.isNull())
            continue;
        // Stamped before the job starts: if the file changes meanwhile, the stamp is the old one
        // and Picture refuses the result.
        entry.stamp = platform::StampOf(entry.path);
        if (!entry.stamp) {
            // Marked so that the loop passes on to the next entry; once the file can be stamped,
            // PrepareAround sees a difference from the empty stamp and clears the mark.
            entry.failed = true;
            continue;
        }
        entry.job = m_maker.Start(entry.path, m_size, [this] { Finished(); });
        return;
    }
}

void PreparedPictures::Finished()
{
    for (Entry& entry : m_entries) {
        if (!entry.job)
            continue;
        switch (entry.job->Poll()) {
        case platform::FirstPictureJob::State::Working:
            continue;
        case platform::FirstPictureJob::State::Ready:
            entry.picture = entry.job->Picture();
            // PrepareAround may have changed m_size while the job ran; a picture of the former
            // size is dropped.
            entry.failed = entry.picture.size() != m_size;
            if (entry.failed)
                entry.picture = QImage();
            break;
        case platform::FirstPictureJob::State::Failed:
            entry.failed = true;
            break;
        }
        // Must come before StartNext, which does nothing while an entry still holds a job.
        entry.job.reset(); // its pipeline goes down now
    }
    StartNext();
}

void PreparedPictures::Prune(const std::string& keep)
{
    while (m_entries.size() > MaxEntries) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->path != keep && (oldest == m_entries.end() || it->age < oldest->age))
                oldest = it;
        // With more than four entries and one path exempt, an oldest is found: of ages 5 to 9 with
        // 9 kept, 5 goes.
        m_entries.erase(oldest);
    }
}

} // namespace playback
