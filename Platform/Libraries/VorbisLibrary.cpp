/*
 * Gives the program one shared table of vorbisfile functions, looked up by name when it is first
 * asked for. Opening, the error text and the library name all act on the table object that
 * Vorbis() holds.
 */
#include "VorbisLibrary.h"

#include "LazyLibrary.h"

namespace {

bool ResolveVorbis(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::vorbis::Functions*>(table);
    // False at the first missing name, so a partly filled table does not count as resolved.
    return library.Find("ov_open_callbacks", t.openCallbacks) && library.Find("ov_info", t.info) &&
           library.Find("ov_read", t.read) && library.Find("ov_pcm_seek", t.pcmSeek) &&
           library.Find("ov_clear", t.clear);
}

platform::libraries::LazyTable<platform::vorbis::Functions>& Vorbis()
{
    static platform::libraries::LazyTable<platform::vorbis::Functions> table(
        "libvorbisfile", "libvorbisfile.so.3", "no Ogg Vorbis sound can be played", ResolveVorbis);
    return table;
}

} // namespace

const platform::vorbis::Functions* platform::vorbis::Open()
{
    return Vorbis().Open();
}

const char* platform::vorbis::OpenError()
{
    return Vorbis().Library().OpenError();
}

void platform::vorbis::SetLibraryName(const char* fileName)
{
    Vorbis().Library().SetFileName(fileName);
}
