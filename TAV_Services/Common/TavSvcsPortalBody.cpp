#include "TavSvcsPortalBody.h"

#include "TavDevice.h"
#include "TavSHA1.h"
#include "TavSvcsCommon.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

void AppendField(TavStringT& out, const char* name, const TavStringT& value)
{
    out.AppendCString(name);
    TavStringT encoded;
    TavStringT::URLEncode(value, encoded);
    out.AppendString(encoded);
}

void AppendField(TavStringT& out, const char* name, const char* value)
{
    AppendField(out, name, TavStringT(value));
}

void AppendEscaped(TavStringT& out, const TavStringT& value)
{
    TavStringT escaped;
    TavSvcsCommon::EscapeJSONString(value, escaped);
    out.AppendString(escaped);
}

} // namespace

TavSvcsStringDictionary::TavSvcsStringDictionary(int32_t capacity)
    : m_capacity(capacity < 0 ? 0 : (capacity > kMaxCapacity ? kMaxCapacity : capacity))
{
}

bool TavSvcsStringDictionary::Set(const char* key, const char* value)
{
    const TavStringT keyText(key ? key : "");
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_keys[i].GetLength() == keyText.GetLength() &&
            std::memcmp(m_keys[i].CStr(), keyText.CStr(), keyText.GetLength()) == 0) {
            m_values[i].AssignCString(value ? value : "");
            return true;
        }
    }
    if (m_count >= m_capacity)
        return false;
    m_keys[m_count] = keyText;
    m_values[m_count].AssignCString(value ? value : "");
    ++m_count;
    return true;
}

int32_t TavSvcsStringDictionary::WriteJSON(TavStringT& out) const
{
    out.Clear();
    if (m_count == 0)
        return 0;
    out.AppendCString("{");
    for (int32_t i = 0; i < m_count; ++i) {
        out.AppendCString(i == 0 ? "\"" : ",\"");
        AppendEscaped(out, m_keys[i]);
        out.AppendCString("\":\"");
        AppendEscaped(out, m_values[i]);
        out.AppendCString("\"");
    }
    out.AppendCString("}");
    return 1;
}

TavSvcsPortalDevice TavSvcsPortalDevice::FromSystem()
{
    const TavDeviceInfo& info = TavDevice::GetInfo();
    TavSvcsPortalDevice device;
    device.productVersion.AssignCString(info.bundleVersion.c_str());
    device.model.AssignCString(info.model.c_str());
    device.systemName.AssignCString(info.systemName.c_str());
    device.systemVersion.AssignCString(info.systemVersion.c_str());
    device.country.AssignCString(info.country.c_str());
    device.languageCode.AssignCString(TavSvcsCommon::LanguageCodeFor(info.language.c_str()));
    device.screenWidth = static_cast<uint32_t>(TavDevice::GetNativeWidth());
    device.screenHeight = static_cast<uint32_t>(TavDevice::GetNativeHeight());
    device.utcOffsetSeconds = info.localTimeOffset;
    device.clientId.AssignCString(info.deviceId.c_str());
    device.vendorId.AssignCString(info.vendorId.c_str());
    device.advertisingId.AssignCString(info.advertisingId.c_str());
    device.trackingEnabled = TavDevice::IsAdvertisingTrackingEnabled();
    return device;
}

namespace TavSvcsPortalBody {

void BuildDeviceQuery(const TavSvcsPortalDevice& device, const TavStringT& productDescription, TavStringT& out)
{
    TavStringT query;
    query.Reserve(256);
    query.AppendCString("protocolVersion=3");
    AppendField(query, "&productVersion=", device.productVersion);
    AppendField(query, "&productDesc=", productDescription);
    AppendField(query, "&deviceType=", device.model);
    AppendField(query, "&deviceOS=", device.systemName);
    AppendField(query, "&deviceOSVersion=", device.systemVersion);
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%ux%u", device.screenWidth, device.screenHeight);
    AppendField(query, "&deviceResolution=", resolution);
    AppendField(query, "&deviceData=", "{}");
    AppendField(query, "&countryCode=", device.country);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::UtcOffsetHours(device.utcOffsetSeconds), offset);
    AppendField(query, "&utcOffset=", offset);
    AppendField(query, "&language=", device.languageCode);
    out = query;
}

void ComputeSecurityHash(const TavSvcsPortalRequestInputs& inputs, const TavSvcsPortalDevice& device,
                         TavStringT& out)
{
    TavStringT joined;
    joined.AppendString(inputs.coreId);
    joined.AppendString(device.clientId);
    joined.AppendString(inputs.playerId);
    // The MAC address is never known: empty.
    joined.AppendString(inputs.productName);
    joined.AppendString(inputs.portalKey);
    TavSHA1::ComputeHexString(out, joined.CStr(), joined.GetLength());
}

void BuildThirdPartyIds(const TavSvcsPortalDevice& device, TavStringT& out)
{
    TavStringT ids("{");
    const bool vendor = !device.vendorId.IsEmpty();
    if (vendor) {
        ids.AppendCString("\"VendorIdentifier\":\"");
        AppendEscaped(ids, device.vendorId);
        ids.AppendCString("\"");
    }
    if (!device.advertisingId.IsEmpty() && device.trackingEnabled) {
        ids.AppendCString(vendor ? ",\"AdIdentifier\":{\"ident\":\"" : "\"AdIdentifier\":{\"ident\":\"");
        AppendEscaped(ids, device.advertisingId);
        ids.AppendCString("\",\"params\":{\"TrackingEnabled\":true}}");
    }
    ids.AppendCString("}");
    out = ids;
}

void BuildRequestBody(const TavStringT& deviceQuery, const TavSvcsPortalRequestInputs& inputs,
                      const TavSvcsPortalDevice& device, const TavSvcsStringDictionary& socialData, TavStringT& out)
{
    TavStringT body;
    body.Reserve(512);
    body.AppendString(deviceQuery);
    AppendField(body, "&playerId=", inputs.playerId);
    AppendField(body, "&playerName=", inputs.playerName);
    AppendField(body, "&playerSrc=", inputs.playerSource);
    AppendField(body, "&qmClientId=", device.clientId);
    AppendField(body, "&macAddr=", "");
    AppendField(body, "&qmCoreId=", inputs.coreId);
    AppendField(body, "&productName=", inputs.productName);
    AppendField(body, "&productVersion=", device.productVersion);
    TavStringT text;
    ComputeSecurityHash(inputs, device, text);
    AppendField(body, "&securityHash=", text);
    AppendField(body, "&pnsToken=", inputs.pushToken);
    char pns[96];
    std::snprintf(pns, sizeof pns, "{\"badges\":\"%s\", \"alerts\":\"%s\", \"sounds\":\"%s\"}",
                  inputs.badges ? "on" : "off", inputs.alerts ? "on" : "off", inputs.sounds ? "on" : "off");
    AppendField(body, "&pnsData=", pns);
    socialData.WriteJSON(text);
    AppendField(body, "&socialData=", text);
    char utc[32];
    std::snprintf(utc, sizeof utc, "%" PRId64, inputs.clientUtc);
    AppendField(body, "&clientUtc=", utc);
    BuildThirdPartyIds(device, text);
    AppendField(body, "&tpids=", text);
    out = body;
}

} // namespace TavSvcsPortalBody
