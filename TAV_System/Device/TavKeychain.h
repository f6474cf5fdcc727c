#pragma once

// Small texts (identifiers, counters, flags) kept in the device's secure
// store, where they outlive a reinstall and can be shared between the
// maker's applications through access groups.
//
// Each object stands for one item, named by an identifier, in the default
// access group ("<store team identifier>.<bundle identifier>", both
// configuration) or a given one. Field 0 is the item's account, field 1 its
// value data (UTF-8 text); any other field is a programming error.
//
// An object is used by one thread at a time.

#include "TavString.h"

#include <cstdint>
#include <string>

class TavKeychainItemWrapper;

class TavKeyChain {
public:
    enum : int32_t { kFieldAccount = 0, kFieldValue = 1 };

    // The default access group's parts (configuration; set at launch).
    static void SetStoreTeamIdentifier(const char* team);
    static void SetBundleIdentifier(const char* bundleIdentifier);
    static void GetDefaultAccessGroup(TavStringT& out);

    // A new object in the default access group. Destroy with Destroy.
    static TavKeyChain* Create(const char* identifier);
    // A new object in the given access group. Destroy with Destroy.
    static TavKeyChain* CreateWithAccessGroup(const char* identifier, const char* accessGroup);
    // Null is ignored.
    static void Destroy(TavKeyChain* keychain);

    // The field's text (empty when absent); 1 when not empty.
    static int32_t GetString(TavKeyChain* keychain, TavStringT& out, int32_t field);
    // "true" (any ASCII case) gives 1 and answers 1; "false" gives 0 and
    // answers 1; anything else gives 0 and answers 0.
    static int32_t GetBool(TavKeyChain* keychain, int32_t* outFlag, int32_t field);
    // Stores the text and writes the item: 1 when written; 0 when the text
    // equals the stored one (nothing written) or the write failed.
    static int32_t SetString(TavKeyChain* keychain, const char* text, int32_t field);
    static int32_t SetBool(TavKeyChain* keychain, int32_t flag, int32_t field);
    // Deletes the stored item and empties the held one.
    static void Reset(TavKeyChain* keychain);

    // One-call forms on the value of an item in the default access group,
    // for services that keep a single text (such as the push-prompt flag):
    // the text, false when there is none; store it, false when not written
    // (also when unchanged).
    static bool ReadItemText(const char* identifier, std::string& outText);
    static bool WriteItemText(const char* identifier, const char* text);

    TavStringT identifier;
    TavStringT accessGroup;
    uint8_t groupGiven = 0;
    TavKeychainItemWrapper* wrapper = nullptr;
};
