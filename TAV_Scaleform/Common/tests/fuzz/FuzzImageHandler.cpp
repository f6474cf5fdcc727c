// One UI image handler over hostile bytes: match, header and decode, with a
// device that samples no compressed format and one that samples them all.

#include "ImageHandlers/TavDDS_ImageFile.h"
#include "ImageHandlers/TavPNG_ImageFile.h"
#include "ImageHandlers/TavPVR_ImageFile.h"
#include "ImageHandlers/TavTGA_ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

[[maybe_unused]] uint8_t None(int32_t) { return 0; }
[[maybe_unused]] uint8_t All(int32_t) { return 1; }

void Run(platform::flashui::ImageFileHandler& handler, const uint8_t* data, size_t size)
{
    platform::flashui::MemoryFile file("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    platform::flashui::ImageFileHandler* handlers[] = {&handler};
    platform::flashui::LoadImage(file, handlers, nullptr);
    // Read also without Match, as a handler may be asked directly.
    file.Seek(0, 0);
    if (auto source = handler.Read(file)) {
        const auto& h = source->Header();
        if (auto image = platform::flashui::Image::Create(h.format, h.width, h.height, h.levels)) {
            image->SetPalette(h.palette);
            source->Decode(*image, &platform::flashui::ConvertScanline, image.get());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if defined(TAV_FUZZ_HANDLER_DDS)
    TavDDS_ImageFile none(&None), all(&All);
    Run(none, data, size);
    Run(all, data, size);
#elif defined(TAV_FUZZ_HANDLER_PVR)
    TavPVR_ImageFile none(&None), all(&All);
    Run(none, data, size);
    Run(all, data, size);
#elif defined(TAV_FUZZ_HANDLER_TGA)
    Run(TavTGA_ImageFile::Get(), data, size);
#elif defined(TAV_FUZZ_HANDLER_PNG)
    Run(TavPNG_ImageFile::Get(), data, size);
#endif
    return 0;
}
