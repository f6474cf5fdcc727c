/*
 * Offers web pages as locations and shows them in the engine's single HTML viewer. RequestOffer
 * picks a template, fills in the player's ids, checks the address and appends a record that is
 * ready at once; nothing is loaded until ShowLocation opens the viewer. Update, called per frame,
 * then watches the viewer and marks the record when the page has been closed, and the next
 * ShowLocation for that record removes it. All calls work directly on the record list and the
 * static viewer, so the viewer must be closed before a showing record goes away.
 */
#include "TavMarketingOfferWall_HTML5.h"

#include "TavDevice.h"
#include "TavHTMLViewer.h"
#include "TavMarketingManager.h"
#include "TavMemory.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"

#include <cstring>

namespace {

TavMarketingOfferWall_HTML5* g_instance = nullptr;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingOfferWall_HTML5");
    return &s_id;
}

// The second kind has no wall; its memory id is registered all the same.
[[maybe_unused]] TavMemoryId* PartnerWallMemoryId()
{
    static TavMemoryId s_id("TavMarketingOfferWall_Partner");
    return &s_id;
}

// Passed unchanged for every page; the back button enabled here is shown or hidden later by
// Update.
constexpr uint32_t kViewerFlags = TavHTMLViewer::kFlagCloseButton | TavHTMLViewer::kFlagScalesToFit |
                                  TavHTMLViewer::kFlagInlineMedia | TavHTMLViewer::kFlagExternalLinks |
                                  TavHTMLViewer::kFlagBackButton;

// Runs every frame while a page shows: no allocation.
bool Contains(const char* text, const std::string& part)
{
    // The empty test matters because strstr finds an empty string in any text. Without it, unset
    // markers would make every page a base page and hide the back button throughout.
    return !part.empty() && std::strstr(text, part.c_str()) != nullptr;
}

} // namespace

TavMarketingOfferWall_HTML5::TavMarketingOfferWall_HTML5() : TavMarketingOfferWall(kTavMarketingOfferWallHTML5) {}

TavMarketingOfferWall_HTML5::~TavMarketingOfferWall_HTML5()
{
    DeleteAllLocations();
}

void TavMarketingOfferWall_HTML5::Initialise(const TavStringT& name, const TavMarketingOfferWallSettings& settings)
{
    // The first call's name and settings stay in force until Deinitialise.
    if (g_instance)
        return;
    PartnerWallMemoryId();
    g_instance = TAV_NEW(MemoryId()) TavMarketingOfferWall_HTML5;
    g_instance->m_name = name;
    g_instance->m_settings = settings;
    g_instance->SetStarted(true);
}

TavMarketingOfferWall_HTML5* TavMarketingOfferWall_HTML5::Get()
{
    return g_instance;
}

void TavMarketingOfferWall_HTML5::Deinitialise()
{
    // Asked before the delete, since IsShowing needs the instance; otherwise the viewer would stay
    // open with no record behind it.
    if (g_instance && g_instance->IsShowing())
        TavHTMLViewer::Close();
    delete g_instance;
    g_instance = nullptr;
}

void TavMarketingOfferWall_HTML5::Update()
{
    if (!g_instance)
        return;
    for (auto* n = g_instance->GetLocations().GetHead(); n; n = n->next) {
        TavMarketingOfferWallLocation* record = n->item;
        if (record->state != kTavMarketingLocationShowing)
            continue;
        // The clicked state doubles as "page closed" here: ShowLocation treats it as finished and
        // removes the record.
        if (!TavHTMLViewer::IsOpen()) {
            record->state = kTavMarketingLocationClicked;
            continue;
        }
        const char* address = TavHTMLViewer::GetCurrentAddress().CStr();
        // Both markers must occur somewhere in the address. With "offers.example" and "/home", a
        // page at offers.example/home counts as the base page, while offers.example/item does not
        // and gets a back button if the viewer can go back.
        const bool basePage = Contains(address, g_instance->m_settings.basePageHostMarker) &&
                              Contains(address, g_instance->m_settings.basePageMarker);
        TavHTMLViewer::SetBackButtonVisible(!basePage && TavHTMLViewer::CanGoBack());
    }
}

TavStringT TavMarketingOfferWall_HTML5::BuildPageAddress(const TavStringT& pageTemplate,
                                                         const TavMarketingUserIdentity& user)
{
    TavStringT profileId;
    TavStringT coreId;
    // Encoding keeps an id from changing the structure of the address: "a&b" goes in as "a%26b"
    // and so cannot start another query parameter.
    TavStringT::URLEncode(user.profileId, profileId);
    TavStringT::URLEncode(user.coreId, coreId);
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "PROFILEID", profileId.CStr());
    TavTranslator::SetParameter(parameters, "COREID", coreId.CStr());
    TavStringT address;
    address.Reserve(128);
    TavTranslator::SubstituteMarkup(address, pageTemplate, TavStringT("#["), TavStringT("]"), &parameters, 0);
    return address;
}

bool TavMarketingOfferWall_HTML5::IsPageAllowed(const TavStringT& address) const
{
    std::string host;
    bool https = false;
    const std::string url = address.CStr();
    // The order counts: GetURLHost has to succeed before https means anything, and the list of
    // allowed hosts is consulted last. An address that cannot be parsed is refused.
    return TavSvcsSettingsFile::GetURLHost(url, host, https) && https &&
           TavSvcsSettingsFile::IsURLAllowed(m_settings.online, url);
}

int32_t TavMarketingOfferWall_HTML5::RequestOffer(const TavMarketingUserIdentity& user, const TavStringT& name,
                                                  int32_t locationId, const TavStringT& parameters)
{
    const int32_t kind = GetOfferWallId();
    // Comes before any work on the template, so a disabled wall creates no record of its own; the
    // result is then whatever the next wall returns.
    if (!TavMarketingManager::IsOfferWallProviderEnabled(kind)) {
        if (TavMarketingManager::IsLastOfferWall(kind))
            return kTavMarketingNoLocation;
        return TavMarketingManager::RequestOfferFromNextWall(name, kind, locationId, parameters);
    }
    TavStringT pageTemplate = parameters;
    // Parameters given by the caller win; the configured data is read just for an empty string.
    if (pageTemplate.IsEmpty() && !TavMarketingManager::GetOfferWallData(kind, name, &pageTemplate))
        return kTavMarketingNoLocation;
    for (auto* n = GetLocations().GetHead(); n; n = n->next) {
        const TavMarketingOfferWallLocation* record = n->item;
        // A request repeated while its record is requested, ready or showing gets the same id and
        // no second record. Failed and closed records do not count, so the same id can be
        // requested again after them.
        if (record->locationId == locationId &&
            (record->state == kTavMarketingLocationRequested || record->state == kTavMarketingLocationReady ||
             record->state == kTavMarketingLocationShowing))
            return locationId;
    }
    const TavStringT address = BuildPageAddress(pageTemplate, user);
    if (!IsPageAllowed(address))
        return kTavMarketingNoLocation;
    // Drawn after the address check, so a refused request uses up no id.
    if (locationId == kTavMarketingNoLocation)
        locationId = TavMarketingManager::NextOfferRequestId();
    // Records must be of this derived type, because ShowLocation casts what it finds by id to it
    // in order to read pageAddress.
    auto* record = TAV_NEW(MemoryId()) TavMarketingOfferWallHTML5Location;
    record->name = name;
    record->locationId = locationId;
    record->pageAddress = address;
    record->state = kTavMarketingLocationReady;
    GetLocations().Append(&record->node);
    return locationId;
}

bool TavMarketingOfferWall_HTML5::ShowLocation(int32_t locationId)
{
    auto* record = static_cast<TavMarketingOfferWallHTML5Location*>(FindLocationById(locationId));
    if (!record)
        return false;
    switch (record->state) {
    case 0:
    case kTavMarketingLocationClicked:
        // The record is gone after this call, so the caller has to request the offer again before
        // it can show a page.
        Remove(record);
        return false;
    case kTavMarketingLocationReady: {
        // The address was checked when it was made; check again, it opens now.
        const bool opened = IsPageAllowed(record->pageAddress) &&
                            TavHTMLViewer::Open(record->pageAddress, 0.0f, 0.0f,
                                                static_cast<float>(TavDevice::GetScreenWidth()),
                                                static_cast<float>(TavDevice::GetScreenHeight()), kViewerFlags,
                                                nullptr, 0.3f, 0.3f, 0.3f);
        // A failed record stays in the list, and later calls for it end in the default case; a
        // record that is already showing ends there too and is not opened twice.
        record->state = opened ? kTavMarketingLocationShowing : kTavMarketingLocationFailed;
        return opened;
    }
    default:
        return false;
    }
}

void TavMarketingOfferWall_HTML5::Remove(TavMarketingOfferWallLocation* record)
{
    // The state has to be read before DeleteLocation, after which the record must not be touched.
    if (record->state == kTavMarketingLocationShowing)
        TavHTMLViewer::Close();
    DeleteLocation(record);
}

bool TavMarketingOfferWall_HTML5::RemoveLocation(const TavStringT& name)
{
    for (auto* n = GetLocations().GetHead(); n; n = n->next)
        if (n->item->name == name) {
            // Returns straight after the removal: the list node belongs to the removed record, so
            // the loop must not go on to n->next.
            Remove(n->item);
            return true;
        }
    return false;
}

bool TavMarketingOfferWall_HTML5::ReleaseLocation(int32_t locationId)
{
    if (TavMarketingOfferWallLocation* record = FindLocationById(locationId)) {
        Remove(record);
        return true;
    }
    return false;
}
