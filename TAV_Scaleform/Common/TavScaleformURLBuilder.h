#pragma once

// How a movie or resource name the UI kit asks for becomes the file path it
// opens. ".swf" requests prefer the ".gfx" file of the same name; a missing
// ".gfx" falls back to the ".swf" one. Names resolve only inside the
// bundle's folder and the update cache's folder.

#include "platform/flashui/Bridge.h"

#include <string>

class TavScaleformURLBuilder final : public platform::flashui::UrlBuilder {
public:
    // Paths (after decoding) of this many bytes or more are refused, never
    // cut short: a shortened name could open another file.
    static constexpr size_t kPathCapacity = 1024;

    // The folders absolute paths may lie in. Empty: the bundle's resource
    // folder and the cache folder, as the file system has them at the call.
    void SetBundleFolder(std::string folder) { m_bundleFolder = std::move(folder); }
    void SetUpdateFolder(std::string folder) { m_updateFolder = std::move(folder); }

    // The name joined to the parent path when it is relative, decoded as a
    // file URL (everything up to the first ":///" dropped) and normalised.
    // Refused (false, a message on standard error, nothing opened): a path
    // that does not fit kPathCapacity, an absolute path outside the two
    // folders, a ".." step that climbs out, another engine prefix. Otherwise
    // the ".gfx"/".swf" choice; when no candidate exists, a fatal stop
    // naming the path.
    bool BuildURL(const platform::flashui::UrlLocation& location, std::string* outPath) override;

    // The path the choice rules pick for a resolved path, without the
    // fatal stop: false when no candidate exists.
    static bool ChooseFile(const std::string& path, std::string* outPath);

private:
    bool IsAllowed(const std::string& path) const;
    std::string m_bundleFolder, m_updateFolder;
};
