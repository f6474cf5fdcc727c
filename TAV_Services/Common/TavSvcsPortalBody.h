#pragma once

// The form body the portal request posts: a device part built once at
// start-up and a per-request part with the player, push and social values.
//
// Every value is URL-encoded (letters, digits and "-._~" kept, every other
// byte as "%XX"), the core id and the product name included, so a value from
// the server or the player can never add a form field. The advertising
// identifier is sent only while the player allows tracking.

#include "TavString.h"

#include <cstdint>

// Key and value pairs in insertion order, at most `capacity` of them; the
// portal's social ids.
class TavSvcsStringDictionary {
public:
    static constexpr int32_t kMaxCapacity = 8;

    explicit TavSvcsStringDictionary(int32_t capacity);
    // Replaces the value of the pair with this key (byte comparison), or
    // appends a pair. False, and nothing changed, when full.
    bool Set(const char* key, const char* value);
    // Empties `out`; with pairs writes {"key":"value",...} with the values
    // escaped for JSON (the keys are the services' own) and answers 1,
    // otherwise 0.
    int32_t WriteJSON(TavStringT& out) const;
    int32_t GetCount() const { return m_count; }

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    TavStringT m_keys[kMaxCapacity];
    TavStringT m_values[kMaxCapacity];
};

// What the body says about the device, read once.
struct TavSvcsPortalDevice {
    TavStringT productVersion;
    TavStringT model;
    TavStringT systemName;
    TavStringT systemVersion;
    TavStringT country;
    TavStringT languageCode;    // the services' code (TavSvcsCommon::LanguageCodeFor)
    uint32_t screenWidth = 0;   // pixels
    uint32_t screenHeight = 0;
    int32_t utcOffsetSeconds = 0;
    TavStringT clientId;        // the device's persistent identifier
    TavStringT vendorId;        // empty when unknown
    TavStringT advertisingId;   // empty when unknown
    bool trackingEnabled = false;

    // The running device's values.
    static TavSvcsPortalDevice FromSystem();
};

// The per-request values.
struct TavSvcsPortalRequestInputs {
    TavStringT coreId; // of the current configuration; empty when none
    TavStringT playerId;
    TavStringT playerName;
    TavStringT playerSource = TavStringT("unknown");
    TavStringT productName;
    TavStringT portalKey; // from the caller's settings; none is built in
    TavStringT pushToken;
    bool badges = false;
    bool alerts = false;
    bool sounds = false;
    int64_t clientUtc = 0; // device clock, seconds
};

namespace TavSvcsPortalBody {

// "protocolVersion=3&productVersion=..&productDesc=..&deviceType=..&deviceOS=..
// &deviceOSVersion=..&deviceResolution=WxH&deviceData=%7B%7D&countryCode=..
// &utcOffset=+H.HH&language=..". Replaces `out`.
void BuildDeviceQuery(const TavSvcsPortalDevice& device, const TavStringT& productDescription, TavStringT& out);

// The SHA-1 (40 lower-case hex digits) of the core id, the client id, the
// player id, the (always empty) MAC address, the product name and the portal
// key, with nothing between them.
void ComputeSecurityHash(const TavSvcsPortalRequestInputs& inputs, const TavSvcsPortalDevice& device,
                         TavStringT& out);
// {"VendorIdentifier":"..","AdIdentifier":{"ident":"..","params":
// {"TrackingEnabled":true}}}, each member only when its identifier is known,
// the advertising one only while tracking is allowed; "{}" with neither.
void BuildThirdPartyIds(const TavSvcsPortalDevice& device, TavStringT& out);

// The device query, then "&playerId=", "&playerName=", "&playerSrc=",
// "&qmClientId=", "&macAddr=", "&qmCoreId=", "&productName=",
// "&productVersion=", "&securityHash=", "&pnsToken=", "&pnsData=",
// "&socialData=", "&clientUtc=", "&tpids=", each with its encoded value.
// Replaces `out`.
void BuildRequestBody(const TavStringT& deviceQuery, const TavSvcsPortalRequestInputs& inputs,
                      const TavSvcsPortalDevice& device, const TavSvcsStringDictionary& socialData, TavStringT& out);

} // namespace TavSvcsPortalBody
