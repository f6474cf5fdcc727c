#pragma once

// One generic-password item of the device's secure store, read at creation
// and written on change.
//
// The item is named by its identifier (its generic attribute, account and
// service at creation) within an access group. Its current attributes are
// held in memory; SetObject writes the item when a value changes.
//
// One thread at a time.

#include "Keychain.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TavKeychainAttribute : int32_t {
    kAccount,
    kLabel,
    kDescription,
    kValueData, // UTF-8 text
    kGeneric,
    kService,
};

class TavKeychainItemWrapper {
public:
    // Looks the item up; when it is not stored, starts from an empty item
    // whose generic attribute, account and service are the identifier.
    TavKeychainItemWrapper(const char* identifier, const char* accessGroup);
    // Lists every item of an access group into the item list.
    explicit TavKeychainItemWrapper(const char* accessGroup);

    // Nothing for a missing value or one equal to the held one (false);
    // otherwise the held item takes it and is written (the write's result).
    bool SetObject(const char* value, TavKeychainAttribute key);
    const std::string& ObjectForKey(TavKeychainAttribute key) const;
    // Updates the stored item, or adds it when not stored. True on success.
    bool WriteToKeychain();
    // Deletes the stored item when one was found or written, then empties
    // account, label, description and value data (written at the next
    // write).
    void ResetKeychainItem();
    // True when the item was deleted or did not exist.
    bool DeleteKeychainItem();

    const platform::device::KeychainItem& GetKeychainItemData() const { return m_itemData; }
    const std::vector<platform::device::KeychainItem>& GetKeychainItems() const { return m_items; }
    const std::string& GetIdentifier() const { return m_identifier; }

private:
    std::string* Slot(TavKeychainAttribute key);

    std::string m_identifier;
    std::string m_accessGroup;
    platform::device::KeychainItem m_itemData;
    bool m_hasItemData = false;
    std::vector<platform::device::KeychainItem> m_items;
};

// Bytes as lower-case hexadecimal text, two digits per byte; empty for no
// bytes.
std::string TavHexadecimalString(const void* bytes, size_t count);
