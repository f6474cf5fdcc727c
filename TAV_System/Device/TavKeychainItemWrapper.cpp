/*
 * Mirrors one secure store item in m_itemData and keeps the two in step. The constructor loads the
 * item or prepares an empty one, Slot maps an attribute to its string in the mirror, and SetObject
 * changes that string and calls WriteToKeychain. m_hasItemData records that an item was found or
 * written, which decides whether ResetKeychainItem has something to delete. The constructor taking
 * just an access group fills m_items instead and leaves the mirror and identifier empty.
 */
#include "TavKeychainItemWrapper.h"

#include <cstdio>

namespace pd = platform::device;

TavKeychainItemWrapper::TavKeychainItemWrapper(const char* identifier, const char* accessGroup)
    : m_identifier(identifier ? identifier : ""), m_accessGroup(accessGroup ? accessGroup : "")
{
    pd::KeychainItem found;
    const pd::KeychainStatus status = pd::KeychainCopyMatching(m_accessGroup, m_identifier, &found);
    if (status == pd::KeychainStatus::kSuccess) {
        m_itemData = found;
        m_hasItemData = true;
    } else {
        // Not stored (or not readable: treated as empty).
        ResetKeychainItem();
        // The names are filled in after the reset because the reset clears the account.
        // m_hasItemData is still false at that point, so the reset does not delete anything from
        // the store.
        m_itemData.generic = m_identifier;
        m_itemData.account = m_identifier;
        m_itemData.service = m_identifier;
        m_itemData.accessGroup = m_accessGroup;
    }
}

TavKeychainItemWrapper::TavKeychainItemWrapper(const char* accessGroup) : m_accessGroup(accessGroup ? accessGroup : "")
{
    m_items = pd::KeychainList(m_accessGroup);
}

std::string* TavKeychainItemWrapper::Slot(TavKeychainAttribute key)
{
    switch (key) {
    case TavKeychainAttribute::kAccount: return &m_itemData.account;
    case TavKeychainAttribute::kLabel: return &m_itemData.label;
    case TavKeychainAttribute::kDescription: return &m_itemData.description;
    case TavKeychainAttribute::kValueData: return &m_itemData.valueData;
    case TavKeychainAttribute::kGeneric: return &m_itemData.generic;
    case TavKeychainAttribute::kService: return &m_itemData.service;
    }
    // Reached for a number cast to the enum that matches no case; it falls back to the value data.
    return &m_itemData.valueData;
}

bool TavKeychainItemWrapper::SetObject(const char* value, TavKeychainAttribute key)
{
    if (!value)
        return false;
    std::string* slot = Slot(key);
    if (*slot == value)
        return false;
    *slot = value;
    return WriteToKeychain();
}

const std::string& TavKeychainItemWrapper::ObjectForKey(TavKeychainAttribute key) const
{
    // The cast lets a const method share Slot; nothing is modified. The reference points into the
    // held item, so a later SetObject or reset changes what it shows.
    return *const_cast<TavKeychainItemWrapper*>(this)->Slot(key);
}

bool TavKeychainItemWrapper::WriteToKeychain()
{
    // The item is written under the wrapper's own group and identifier, the pair used for the
    // lookup below, so a service set through SetObject is replaced here.
    m_itemData.accessGroup = m_accessGroup;
    m_itemData.service = m_identifier;
    // The null output asks just for the status, which picks the step: not found adds, success or
    // kFailed updates, and any other status is returned as a failure without writing.
    const pd::KeychainStatus found = pd::KeychainCopyMatching(m_accessGroup, m_identifier, nullptr);
    pd::KeychainStatus status;
    if (found == pd::KeychainStatus::kSuccess || found == pd::KeychainStatus::kFailed)
        status = pd::KeychainUpdate(m_itemData);
    else if (found == pd::KeychainStatus::kNotFound)
        status = pd::KeychainAdd(m_itemData);
    else
        status = found;
    if (status == pd::KeychainStatus::kSuccess)
        m_hasItemData = true;
    return status == pd::KeychainStatus::kSuccess;
}

void TavKeychainItemWrapper::ResetKeychainItem()
{
    // The generic attribute, service and group survive the reset, so the same object can store a
    // new item afterwards.
    if (m_hasItemData)
        pd::KeychainDelete(m_accessGroup, m_identifier);
    m_hasItemData = false;
    m_itemData.account.clear();
    m_itemData.label.clear();
    m_itemData.description.clear();
    m_itemData.valueData.clear();
}

bool TavKeychainItemWrapper::DeleteKeychainItem()
{
    // Asks the store whatever m_hasItemData says, and unlike ResetKeychainItem leaves the held
    // texts in memory.
    const pd::KeychainStatus status = pd::KeychainDelete(m_accessGroup, m_identifier);
    m_hasItemData = false;
    return status == pd::KeychainStatus::kSuccess || status == pd::KeychainStatus::kNotFound;
}

std::string TavHexadecimalString(const void* bytes, size_t count)
{
    std::string text;
    // Unsigned bytes keep values from 0x80 up from being sign-extended to a longer number. The
    // bytes 0x0A and 0xFF become "0aff".
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02lx", static_cast<unsigned long>(data[i]));
        text += pair;
    }
    return text;
}
