#pragma once

// libvorbisfile, opened on first use (see LazyLibrary.h): only a voice that
// plays an Ogg Vorbis sound needs it, and linked it would bring libvorbis and
// libogg into the program's start. The types come from vorbisfile's header.

#include <vorbis/vorbisfile.h>

namespace platform::vorbis {

// The vorbisfile functions the audio kit's voices call; every entry is set
// once the library is open.
struct Functions {
    decltype(&ov_open_callbacks) openCallbacks = nullptr;
    decltype(&ov_info) info = nullptr;
    decltype(&ov_read) read = nullptr;
    decltype(&ov_pcm_seek) pcmSeek = nullptr;
    decltype(&ov_clear) clear = nullptr;
};

// Opens libvorbisfile on the first call (any thread; the others wait) and
// answers its table; null when the library or one of its functions is
// missing, which is logged once. Later calls answer the same without trying
// again.
const Functions* Open();

// Why libvorbisfile could not be opened, or null when it is open or not tried
// yet.
const char* OpenError();

// Tests: the file name to open next (null: libvorbisfile.so.3); forgets the
// table and any failure so the next use opens again. The library already open
// stays loaded.
void SetLibraryName(const char* fileName);

} // namespace platform::vorbis
