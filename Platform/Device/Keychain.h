#pragma once

// The device's secure item store, standing in for the keychain's
// generic-password items.
//
// Items live as files under one folder of the application's data (by
// default <data folder>/Keychain), one folder per access group, readable and
// writable by the user only (folders 0700, items 0600). An item is named by
// its access group and its service text. Values are written through a
// temporary file and a rename, so an item is either the old or the new one.
//
// The application may be limited to a list of access groups (as an
// application is to the groups it is entitled to); an item in another group
// is refused with kDenied.
//
// Thread-safe.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::device {

struct KeychainItem {
    std::string accessGroup;
    std::string generic;
    std::string account;
    std::string service;
    std::string label;
    std::string description;
    std::string valueData;
};

enum class KeychainStatus { kSuccess, kNotFound, kDuplicate, kDenied, kFailed };

// An empty path returns to the default folder.
void SetKeychainFolder(const std::filesystem::path& folder);
std::filesystem::path KeychainFolder();
// Groups the application may use; an empty list allows every group.
void SetKeychainAccessGroups(const std::vector<std::string>& groups);

// The item of (group, service).
KeychainStatus KeychainCopyMatching(const std::string& accessGroup, const std::string& service, KeychainItem* out);
// kDuplicate when the item exists.
KeychainStatus KeychainAdd(const KeychainItem& item);
// Replaces the item of (item.accessGroup, item.service); kNotFound when
// there is none.
KeychainStatus KeychainUpdate(const KeychainItem& item);
KeychainStatus KeychainDelete(const std::string& accessGroup, const std::string& service);
// Every item of a group, in service order.
std::vector<KeychainItem> KeychainList(const std::string& accessGroup);

} // namespace platform::device
