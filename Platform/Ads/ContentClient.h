#pragma once

// The content and offer-wall client: an open request starts its session;
// content requests by placement are preloaded (fetched and kept) or sent
// (fetched when needed and shown), each reporting to its listener.

#include <string>

namespace platform::ads {

enum class ContentDismissal {
    ContentUnit,
    CloseButton,
    ApplicationBackground,
    NoContent,
    Other,
};

class ContentListener
{
public:
    virtual ~ContentListener() = default;
    virtual void WillGetContent(const std::string& placement) = 0;
    virtual void DidGetContent(const std::string& placement) = 0;
    virtual void DidFail(const std::string& placement, const std::string& error) = 0;
    virtual void ContentWillDisplay(const std::string& placement) = 0;
    virtual void ContentDidDisplay(const std::string& placement) = 0;
    virtual void ContentDismissed(const std::string& placement, ContentDismissal type) = 0;
};

class ContentClient
{
public:
    virtual ~ContentClient() = default;
    virtual void SendOpenRequest(const std::string& token, const std::string& secret) = 0;
    // The listener is not owned and must outlive the request.
    virtual void PreloadContent(const std::string& token, const std::string& secret, const std::string& placement,
                                ContentListener* listener) = 0;
    virtual void SendContent(const std::string& token, const std::string& secret, const std::string& placement,
                             ContentListener* listener) = 0;

    static ContentClient& Shared();
    static void SetShared(ContentClient* client);
};

} // namespace platform::ads
