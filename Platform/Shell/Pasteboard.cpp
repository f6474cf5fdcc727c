/*
 * Keeps one text per type in memory and copies plain text to the SDL clipboard once video is
 * running; String answers from memory alone, so it does not see text other programs copied.
 */
#include "Pasteboard.h"

#include "SdlLibrary.h"

namespace platform::shell {

Pasteboard& Pasteboard::General()
{
    static Pasteboard general;
    return general;
}

void Pasteboard::SetString(const std::string& type, const std::string& text)
{
    m_items[type] = text;
    if (type == kPlainTextType && sdl::WasInit(SDL_INIT_VIDEO))
        sdl::Get().SetClipboardText(text.c_str());
}

std::optional<std::string> Pasteboard::String(const std::string& type) const
{
    auto it = m_items.find(type);
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

} // namespace platform::shell
