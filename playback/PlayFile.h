#pragma once

#include "playback/PlaybackView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class MediaStreamFactory;
}

namespace playback {

class PreparedPictures;

// Plays the entry at Index of the folder list from its start until its end or a stop request,
// handling every waiting event after each frame, so commands (and nested playbacks) run
// inside it. Returns when the playback has finished; at once, touching nothing, once a close
// is pending. Errors leave it for the caller's guard:
// EStringListError for an index outside the list and EConvertError for an unreadable date,
// both before any flag is touched; EOleSysError from the media set-up, after the finish.
// directory and entries are the folder list's, as the file system's bytes. With prepared, a
// picture made ahead for the clip is painted before its stream is made, and once the clip's
// first frames are shown the clips either side are prepared.
void PlayFile(PlaybackView& view, const std::string& directory,
              const std::vector<std::string>& entries, int32_t lastIndex,
              platform::MediaStreamFactory& media, int32_t Index,
              PreparedPictures* prepared = nullptr);

} // namespace playback
