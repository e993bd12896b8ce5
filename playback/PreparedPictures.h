#pragma once

#include "platform/FileStamp.h"
#include "platform/FirstPictureMaker.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// The first pictures of the clips either side of the playing one, made in the background
// while it plays, so that a step paints the new clip's first picture at once and its playback
// follows with the same frame. A picture is made by the media layer (FirstPictureMaker) from
// the file as it was then, and given out only while the file is still the same (device,
// inode, size and last write, compared when it is asked for): a clip renamed, deleted or
// rewritten since is never shown from here. The playing clip's own first frame is kept too,
// for a step back to it. Nothing here belongs to a playback. Single-threaded, like everything
// in playback.
class PreparedPictures {
public:
    explicit PreparedPictures(platform::FirstPictureMaker& maker);
    ~PreparedPictures();
    PreparedPictures(const PreparedPictures&) = delete;
    PreparedPictures& operator=(const PreparedPictures&) = delete;

    // The picture made for the file at path when stamp (read now by the caller) is the one
    // the file had when it was made; null otherwise. One made from another state of the file
    // is dropped.
    QImage Picture(const std::string& path, const std::optional<platform::FileStamp>& stamp);

    // The playing clip's first frame as its playback showed it (a copy is kept), for a step
    // back to it; stamp is the file's as the playback found it before it opened the file.
    void Keep(const std::string& path, const platform::FileStamp& stamp, const QImage& frame);

    // Prepares the pictures of the files at neighbours (the playing clip's, the likeliest step
    // first), one at a time, stretched over size; what was made for any other file but current
    // (the playing clip's) goes.
    void PrepareAround(const std::string& current, const std::vector<std::string>& neighbours,
                       QSize size);

private:
    struct Entry {
        std::string path;
        std::optional<platform::FileStamp> stamp; // the file's when its picture was begun
        QImage picture;
        std::unique_ptr<platform::FirstPictureJob> job; // while the picture is made
        bool failed = false;
        uint64_t age = 0; // larger for a newer entry
    };

    Entry* Find(const std::string& path);
    // Starts the first entry that waits for its picture, unless one is being made.
    void StartNext();
    // A job has finished.
    void Finished();
    // Drops the oldest entries beyond the bound, never the one at keep.
    void Prune(const std::string& keep);

    platform::FirstPictureMaker& m_maker;
    std::vector<Entry> m_entries; // in the order they are to be made
    QSize m_size;
    uint64_t m_age = 0;
};

} // namespace playback
