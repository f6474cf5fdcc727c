#pragma once

// The sandbox store: what it sells, how it answers a payment, and where it
// keeps what outlives a run.
//
// Settings come from the online settings file (its "store" object):
//   {"store":{"file":"/path/store.json","locale":"de_DE","answer":"ask",
//    "canMakePayments":true,"queueFile":"/path/store-queue.json",
//    "keychainFile":"/path/store-keychain.json"}}
// "answer" is "ask" (a yes/no box: "Buy <title> for <price>?"), "accept",
// "refuse" (the buyer cancels) or "fail" (the payment fails).
//
// The store file lists the products and their sample prices per locale:
//   {"products":[{"id":"com.x.gems","title":"Gem pack","consumable":true,
//                 "prices":{"en_US":"0.99","de_DE":"0.99","ja_JP":"120"}}]}
// A product without a price in the sandbox's locale is not sold there.
//
// The queue file (mode 0600) keeps the unfinished transactions, the earlier
// purchases of products that are not consumable (for restores) and the next
// transaction number. A queue file that cannot be read, or is open to other
// users, is left as it is: the sandbox then starts empty and keeps nothing
// for this run.
//
// Main thread only.

#include "StoreKit.h"

#include <map>
#include <string>
#include <vector>

namespace platform::store {

enum class SandboxAnswer {
    Ask,
    Accept,
    Refuse,
    Fail,
};

struct SandboxSettings {
    std::string storeFile;
    std::string locale = "en_US";
    std::string queueFile;
    // The keychain's private file (Keychain.h); "" keeps it in memory.
    std::string keychainFile;
    SandboxAnswer answer = SandboxAnswer::Ask;
    bool canMakePayments = true;
};

// Takes effect on the sandbox's next use: it reads its files again.
void SetSandboxSettings(const SandboxSettings& settings);
const SandboxSettings& GetSandboxSettings();
// Reads the "store" object of an online settings file's text. False, with
// `out` unchanged and the reason in `error`, for text that is not JSON or a
// member of the wrong type or value; text without "store" keeps the
// defaults.
bool ParseSandboxSettings(const std::string& text, SandboxSettings& out, std::string* error);

struct SandboxProduct {
    std::string identifier;
    std::string title;
    bool consumable = false;
    // Locale identifier to price text ("0.99"), as written in the file.
    std::map<std::string, std::string> prices;
};

// Largest store, queue or settings file read.
constexpr size_t kMaxSandboxFileBytes = 1024 * 1024;

// Reads a store file's text. False, with `out` unchanged and the reason in
// `error`, when it is not JSON, a product lacks an identifier or title, an
// identifier repeats or is not a plain product identifier, or a price is
// not a decimal amount.
bool ParseStoreFile(const std::string& text, std::vector<SandboxProduct>& out, std::string* error);
// A price text in the locale's minor units ("0.99" -> 99 for two fraction
// digits); false for anything but digits with at most the locale's number
// of fraction digits, or an amount above 10^9.
bool ParsePriceText(const std::string& text, const PriceLocale& locale, int64_t& outMinorUnits);
// True for 1 to 255 characters of letters, digits and "._-".
bool IsPlainProductIdentifier(const std::string& identifier);

struct SandboxQueue {
    std::vector<Transaction> pending;
    // Earlier purchases: transaction identifier and product.
    std::vector<std::pair<std::string, std::string>> history;
    int64_t nextNumber = 1000;
};
// Reads a queue file's text; false, with `out` unchanged, when it is not a
// queue the sandbox wrote.
bool ParseQueueFile(const std::string& text, SandboxQueue& out, std::string* error);
std::string WriteQueueFile(const SandboxQueue& queue);

// The box shown for a payment ("" when none); answering it as the buyer.
std::string SandboxAskedText();
bool SandboxAnswerAsked(bool buy);

// Forgets everything loaded and every waiting answer (tests).
void ResetSandboxForTesting();

} // namespace platform::store
