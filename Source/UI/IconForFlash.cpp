#include "IconForFlash.h"

#include "TavDictionaryUtils.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMemory.h"

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("IconForFlash");
    return s_id;
}

} // namespace

TavDictionary& IconForFlash::GetDictionary()
{
    // Lives to the end of the process: screens may read it during shutdown,
    // after static destruction has begun elsewhere.
    static TavDictionary* s_icons = new TavDictionary(&MemoryId());
    return *s_icons;
}

void IconForFlash::Initialise()
{
    GetDictionary().Clear();
    if (TavFile::IsFileSystemStarted())
        GetDictionary().Load("Media/UI/IconForFlash.json", nullptr, nullptr, nullptr, nullptr, nullptr);
}

void IconForFlash::Deinitialise()
{
    GetDictionary().Clear();
}

const TavStringT* IconForFlash::GetIcon(const char* name)
{
    const TavStringT* icon = nullptr;
    if (!name || !TavDictionaryUtils::GetStringPtr(GetDictionary().GetRoot(), name, &icon))
        return nullptr;
    return icon;
}
