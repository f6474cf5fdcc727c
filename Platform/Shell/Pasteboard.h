#pragma once

// The general pasteboard: texts by type. On the desktop the plain UTF-8 text
// type also goes to the window system's clipboard.

#include <map>
#include <optional>
#include <string>

namespace platform::shell {

class Pasteboard
{
public:
    static constexpr const char* kPlainTextType = "public.utf8-plain-text";

    static Pasteboard& General();

    void SetString(const std::string& type, const std::string& text);
    std::optional<std::string> String(const std::string& type) const;
    void Clear() { m_items.clear(); }

private:
    std::map<std::string, std::string> m_items;
};

} // namespace platform::shell
