#include "TavSvcsPortalBody.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

namespace {

std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr), 1);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

TavSvcsPortalDevice Device()
{
    TavSvcsPortalDevice device;
    device.productVersion = TavStringT("1.2 b");
    device.model = TavStringT("x86_64");
    device.systemName = TavStringT("Linux");
    device.systemVersion = TavStringT("6.1");
    device.country = TavStringT("GB");
    device.languageCode = TavStringT("en-gb");
    device.screenWidth = 1136;
    device.screenHeight = 640;
    device.utcOffsetSeconds = -19800;
    device.clientId = TavStringT("client-1");
    return device;
}

std::string Body(const TavSvcsPortalRequestInputs& inputs, const TavSvcsPortalDevice& device,
                 const TavSvcsStringDictionary& social)
{
    TavStringT query;
    TavSvcsPortalBody::BuildDeviceQuery(device, TavStringT(""), query);
    TavStringT body;
    TavSvcsPortalBody::BuildRequestBody(query, inputs, device, social, body);
    return body.CStr();
}

TEST(TavSvcsPortalBody, TheDeviceQueryCarriesEveryFieldInOrder)
{
    TavStringT query;
    TavSvcsPortalBody::BuildDeviceQuery(Device(), TavStringT("A game"), query);
    EXPECT_STREQ(query.CStr(), "protocolVersion=3&productVersion=1.2%20b&productDesc=A%20game&deviceType=x86_64"
                               "&deviceOS=Linux&deviceOSVersion=6.1&deviceResolution=1136x640&deviceData=%7B%7D"
                               "&countryCode=GB&utcOffset=-5.50&language=en-gb");
    TavSvcsPortalDevice east = Device();
    east.utcOffsetSeconds = 3600;
    TavSvcsPortalBody::BuildDeviceQuery(east, TavStringT(""), query);
    EXPECT_NE(std::string(query.CStr()).find("&utcOffset=%2B1.00&"), std::string::npos) << query.CStr();
}

TEST(TavSvcsPortalBody, WithNothingSetEveryFieldIsStillThere)
{
    TavSvcsPortalRequestInputs inputs;
    inputs.productName = TavStringT("Tumbo");
    inputs.portalKey = TavStringT("portal-key");
    inputs.clientUtc = 1700000000;
    TavSvcsStringDictionary social(3);
    const std::string body = Body(inputs, Device(), social);
    for (const char* empty : {"&qmCoreId=&", "&playerId=&", "&macAddr=&", "&pnsToken=&", "&socialData=&"})
        EXPECT_NE(body.find(empty), std::string::npos) << empty << " in " << body;
    const std::string tail = "&playerId=&playerName=&playerSrc=unknown&qmClientId=client-1&macAddr=&qmCoreId="
                             "&productName=Tumbo&productVersion=1.2%20b&securityHash=" +
                             Sha1Hex("client-1Tumboportal-key") +
                             "&pnsToken=&pnsData=%7B%22badges%22%3A%22off%22%2C%20%22alerts%22%3A%22off%22%2C%20"
                             "%22sounds%22%3A%22off%22%7D&socialData=&clientUtc=1700000000&tpids=%7B%7D";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    EXPECT_EQ(body.find("protocolVersion=3&"), 0u);
}

TEST(TavSvcsPortalBody, ServerAndPlayerValuesCannotAddFields)
{
    TavSvcsPortalRequestInputs inputs;
    inputs.coreId = TavStringT("7&admin=1");
    inputs.playerId = TavStringT("p=1");
    inputs.playerName = TavStringT("Ann & Bob");
    inputs.playerSource = TavStringT("email");
    inputs.productName = TavStringT("Tum bo");
    inputs.portalKey = TavStringT("k");
    inputs.pushToken = TavStringT("ab+cd");
    inputs.badges = inputs.alerts = inputs.sounds = true;
    TavSvcsStringDictionary social(3);
    const std::string body = Body(inputs, Device(), social);
    EXPECT_NE(body.find("&qmCoreId=7%26admin%3D1&"), std::string::npos);
    EXPECT_NE(body.find("&playerId=p%3D1&playerName=Ann%20%26%20Bob&playerSrc=email&"), std::string::npos);
    EXPECT_NE(body.find("&productName=Tum%20bo&"), std::string::npos);
    EXPECT_NE(body.find("&pnsToken=ab%2Bcd&pnsData=%7B%22badges%22%3A%22on%22"), std::string::npos);
    EXPECT_NE(body.find("&securityHash=" + Sha1Hex("7&admin=1client-1p=1Tum bok") + "&"), std::string::npos);
    EXPECT_EQ(body.find("&admin"), std::string::npos);
}

TEST(TavSvcsPortalBody, ThirdPartyIds)
{
    const struct {
        const char* vendor;
        const char* advertising;
        bool tracking;
        const char* json;
    } cases[] = {
        {"", "", true, "{}"},
        {"", "ad-1", true, R"({"AdIdentifier":{"ident":"ad-1","params":{"TrackingEnabled":true}}})"},
        {"v\"1", "ad-1", true,
         R"({"VendorIdentifier":"v\"1","AdIdentifier":{"ident":"ad-1","params":{"TrackingEnabled":true}}})"},
        {"v1", "ad-1", false, R"({"VendorIdentifier":"v1"})"},
        {"", "ad-1", false, "{}"},
    };
    for (const auto& c : cases) {
        TavSvcsPortalDevice device = Device();
        device.vendorId = TavStringT(c.vendor);
        device.advertisingId = TavStringT(c.advertising);
        device.trackingEnabled = c.tracking;
        TavStringT json;
        TavSvcsPortalBody::BuildThirdPartyIds(device, json);
        EXPECT_STREQ(json.CStr(), c.json);
    }
}

TEST(TavSvcsPortalBody, SocialDataKeepsOnePairPerKeyInItsFirstPlace)
{
    TavSvcsStringDictionary social(3);
    TavStringT json("x");
    EXPECT_EQ(social.WriteJSON(json), 0);
    EXPECT_STREQ(json.CStr(), "");
    EXPECT_TRUE(social.Set("facebook_id", "111"));
    EXPECT_TRUE(social.Set("twitter_username", "tw\"eet"));
    EXPECT_TRUE(social.Set("facebook_id", "222"));
    EXPECT_EQ(social.GetCount(), 2);
    EXPECT_EQ(social.WriteJSON(json), 1);
    EXPECT_STREQ(json.CStr(), R"({"facebook_id":"222","twitter_username":"tw\"eet"})");
    EXPECT_TRUE(social.Set("facebook_email", "a@b"));
    EXPECT_FALSE(social.Set("other", "full")) << "a full dictionary refuses";
    EXPECT_EQ(social.GetCount(), 3);
}

} // namespace
