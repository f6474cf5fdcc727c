/*
 * Gives the game keyed access to short texts in the secure store through TavKeyChain objects, each
 * owning one TavKeychainItemWrapper that does the lookup and the writing. Creating an object reads
 * the item, getters answer from that held copy, and setters pass to the wrapper, which writes when
 * the text differs. The default access group is built from two process-wide strings, so both must
 * be set before Create is called.
 */
#include "TavKeychain.h"

#include "TavAssert.h"
#include "TavKeychainItemWrapper.h"
#include "TavMemory.h"

#include <string>
#include <strings.h>

namespace {

TavMemoryId& KeychainMemoryId()
{
    // A local static is built on first use, so this also works when called from another file's
    // static initialiser.
    static TavMemoryId s_id("Keychain system");
    return s_id;
}

std::string& TeamIdentifier()
{
    static std::string s_team = "TAVGAMES01";
    return s_team;
}

std::string& BundleIdentifier()
{
    static std::string s_bundle = "com.tav.tumbo";
    return s_bundle;
}

TavKeychainAttribute FieldKey(int32_t field)
{
    if (field == TavKeyChain::kFieldAccount)
        return TavKeychainAttribute::kAccount;
    if (field == TavKeyChain::kFieldValue)
        return TavKeychainAttribute::kValueData;
    // Nothing is returned after this line, so TAV_FATAL must not come back.
    TAV_FATAL("keychain field %d is neither 0 (account) nor 1 (value)", field);
}

} // namespace

void TavKeyChain::SetStoreTeamIdentifier(const char* team)
{
    TeamIdentifier() = team ? team : "";
}

void TavKeyChain::SetBundleIdentifier(const char* bundleIdentifier)
{
    BundleIdentifier() = bundleIdentifier ? bundleIdentifier : "";
}

void TavKeyChain::GetDefaultAccessGroup(TavStringT& out)
{
    // Team "ABC" and bundle "demo" give "ABC.demo"; the dot is added even when a part is empty.
    out.AssignCString((TeamIdentifier() + "." + BundleIdentifier()).c_str());
}

TavKeyChain* TavKeyChain::Create(const char* identifier)
{
    TavStringT group;
    GetDefaultAccessGroup(group);
    TavKeyChain* keychain = CreateWithAccessGroup(identifier, group.CStr());
    // CreateWithAccessGroup has just set this to 1, so it is put back to 0 afterwards.
    keychain->groupGiven = 0;
    return keychain;
}

TavKeyChain* TavKeyChain::CreateWithAccessGroup(const char* identifier, const char* accessGroup)
{
    TavKeyChain* keychain = TAV_NEW(&KeychainMemoryId()) TavKeyChain();
    keychain->identifier.AssignCString(identifier ? identifier : "");
    keychain->accessGroup.AssignCString(accessGroup ? accessGroup : "");
    keychain->groupGiven = 1;
    // The wrapper's constructor performs the store lookup and keeps its own copies of both texts.
    keychain->wrapper =
        TAV_NEW(&KeychainMemoryId()) TavKeychainItemWrapper(keychain->identifier.CStr(), keychain->accessGroup.CStr());
    return keychain;
}

void TavKeyChain::Destroy(TavKeyChain* keychain)
{
    if (!keychain)
        return;
    // The wrapper goes first because it is reached through the object, which has no destructor to
    // release it.
    TAV_DELETE(keychain->wrapper);
    TAV_DELETE(keychain);
}

int32_t TavKeyChain::GetString(TavKeyChain* keychain, TavStringT& out, int32_t field)
{
    const std::string& value = keychain->wrapper->ObjectForKey(FieldKey(field));
    out.AssignCString(value.c_str());
    // An absent text and a stored empty one both answer 0. For an item not found in the store, the
    // account field holds the identifier, so field 0 can answer 1 before anything was written.
    return out.IsEmpty() ? 0 : 1;
}

int32_t TavKeyChain::GetBool(TavKeyChain* keychain, int32_t* outFlag, int32_t field)
{
    const std::string& value = keychain->wrapper->ObjectForKey(FieldKey(field));
    *outFlag = 0;
    // The return value tells whether the text was a flag at all: "TRUE" gives flag 1 and answer 1,
    // "False" gives 0 and 1, "yes" gives 0 and 0.
    if (strcasecmp(value.c_str(), "true") == 0) {
        *outFlag = 1;
        return 1;
    }
    return strcasecmp(value.c_str(), "false") == 0 ? 1 : 0;
}

int32_t TavKeyChain::SetString(TavKeyChain* keychain, const char* text, int32_t field)
{
    return keychain->wrapper->SetObject(text, FieldKey(field)) ? 1 : 0;
}

int32_t TavKeyChain::SetBool(TavKeyChain* keychain, int32_t flag, int32_t field)
{
    // Any non-zero flag is stored as "true". Setting the same flag twice answers 0 the second
    // time, since the text is unchanged.
    return SetString(keychain, flag ? "true" : "false", field);
}

void TavKeyChain::Reset(TavKeyChain* keychain)
{
    keychain->wrapper->ResetKeychainItem();
}

bool TavKeyChain::ReadItemText(const char* identifier, std::string& outText)
{
    TavKeyChain* keychain = Create(identifier);
    TavStringT text;
    const bool found = GetString(keychain, text, kFieldValue) != 0;
    // Assigned in both cases, so a caller's earlier text is replaced by an empty one when nothing
    // is found.
    outText = text.CStr();
    Destroy(keychain);
    return found;
}

bool TavKeyChain::WriteItemText(const char* identifier, const char* text)
{
    // Create reads the item first, so the new text is compared with what is in the store now.
    TavKeyChain* keychain = Create(identifier);
    const bool written = SetString(keychain, text, kFieldValue) != 0;
    Destroy(keychain);
    return written;
}
