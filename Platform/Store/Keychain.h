#pragma once

// The sandbox's keychain: password texts under a service and an account,
// kept in a file only the user may read (the store settings' "keychainFile";
// without one, in memory for the run). Every change rewrites the whole file
// through a temporary file renamed over it, so a crash leaves the old items
// or the new ones, never half of them.
//
// A keychain file that cannot be read (not a keychain file, truncated, too
// large, open to other users) reads as empty, with a line on the error
// output, and is never written over: storing or deleting then fails.
// Values are secrets: nothing here prints one.
//
// Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace platform::store {

struct KeychainItem {
    std::string service;
    std::string account;
    std::string password;
};

// Stores the password, replacing an existing item of the service and
// account. False, with the reason in `error`, when the keychain cannot be
// read or written.
bool KeychainStore(const std::string& service, const std::string& account, const std::string& password,
                   std::string* error);
// The password of the service and account; none when there is no such item.
// False (and none) with the reason in `error` when the keychain cannot be
// read.
bool KeychainRead(const std::string& service, const std::string& account, std::optional<std::string>& out,
                  std::string* error);
// Deletes the item; deleting one that is not there is no error. False with
// the reason in `error` when the keychain cannot be read or written.
bool KeychainDelete(const std::string& service, const std::string& account, std::string* error);

// Reads a keychain file's text; false, with `out` unchanged, when it is not
// a keychain file this sandbox wrote (also when a service or account
// repeats).
bool ParseKeychainFile(const std::string& text, std::vector<KeychainItem>& out, std::string* error);
std::string WriteKeychainFile(const std::vector<KeychainItem>& items);

// Forgets the in-memory keychain (tests).
void ResetKeychainForTesting();

} // namespace platform::store
