#pragma once

// The attribution-analytics client: a session with an application key and
// secret (and the launch address, when there is one), and named events with
// an optional argument dictionary.

#include "AdsEnvironment.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::ads {

using AttributionArguments = std::vector<std::pair<std::string, AdValue>>;

class AttributionClient
{
public:
    virtual ~AttributionClient() = default;
    // launchURL null: started without one.
    virtual void StartSession(const std::string& key, const std::string& secret, const std::string* launchURL) = 0;
    virtual void EndSession() = 0;
    // arguments null: logged by name alone.
    virtual void LogEvent(const std::string& name, const AttributionArguments* arguments) = 0;

    static AttributionClient& Shared();
    static void SetShared(AttributionClient* client);
};

} // namespace platform::ads
