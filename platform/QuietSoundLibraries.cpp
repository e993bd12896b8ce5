#include "platform/QuietSoundLibraries.h"

#include <cstdlib>

#include <dlfcn.h>

namespace platform {

namespace {

// alsa-lib's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) { }

} // namespace

void QuietSoundLibraries()
{
    // The viewer does not link alsa-lib; GStreamer's ALSA plugin loads it when autoaudiosink
    // tries it. Loaded here first, it is the same library the plugin gets, with the handler
    // set. It stays loaded for the process's life: the handler lives in it.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        using SetHandler = int (*)(AlsaErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&IgnoreAlsaError);
    }
    // OpenAL Soft (openalsink) logs errors unless told otherwise; a level the user set stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

} // namespace platform
