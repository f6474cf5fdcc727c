/*
 * Converts a notification between its JSON object and its fields, and parses data given as text
 * when it is first needed. Reading keeps the data either as an object in m_data or as raw text in
 * dataText, and dataIsObject tells which. GetData leaves that flag alone, so data that arrived as
 * text is also written back as text after it has been parsed.
 */
#include "NotificationData.h"

#include "Notifications.h"
#include "internal/NotificationJson.h"

void NotificationData::ReadFromJSON(const TavDictionaryEntry* object)
{
    dueTime = 0;
    notificationjson::ReadInteger(object, "dueTime", &dueTime);

    const TavDictionaryEntry* keyEntry = object ? TavDictionaryEntry::GetEntry(object, "key", 1) : nullptr;
    if (keyEntry && keyEntry->type == kTavDictionaryString)
        TavDictionaryEntry::GetString(keyEntry, &key);
    // This runs even when the object held no key, so the type then follows the key the record
    // already had.
    type = Notifications::GetTypeOfKey(key);

    const TavDictionaryEntry* data = object ? TavDictionaryEntry::GetEntry(object, "data", 1) : nullptr;
    if (data && data->type == kTavDictionaryObject) {
        // The members below are added to what is there, so without clearing, a second read would
        // mix old and new data.
        m_data.Clear();
        dataIsObject = true;
        dataText.Clear();
        for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(data, 0); member;
             member = TavDictionaryEntry::GetNext(member))
            TavDictionaryEntry::AddCopy(m_data.GetRoot(), member);
    } else if (data && data->type == kTavDictionaryString) {
        TavDictionaryEntry::GetString(data, &dataText);
        // Emptying the object makes GetData parse the new text instead of returning the old
        // members.
        m_data.Clear();
        dataIsObject = false;
    }

    messages.clear();
    const TavDictionaryEntry* list = object ? TavDictionaryEntry::GetEntry(object, "messages", 1) : nullptr;
    if (list && list->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            TavStringT text;
            // An element that is not a string is skipped and the rest of the list is still read.
            if (element->type == kTavDictionaryString && TavDictionaryEntry::GetString(element, &text))
                messages.push_back(text);
        }
    }

    notificationjson::ReadString(object, "message", &message);
    notificationjson::ReadString(object, "customActionText", &customActionText);
    notificationjson::ReadString(object, "customSound", &customSound);
}

void NotificationData::WriteToJSON(TavDictionary& dictionary, TavDictionaryEntry* object) const
{
    dictionary.AddInt64(object, "dueTime", dueTime);
    dictionary.AddString(object, "key", key);
    // A record that never received data has the flag unset and writes "data" as an empty string.
    if (dataIsObject && dataText.IsEmpty()) {
        TavDictionaryEntry* data = dictionary.AddObject(object, "data");
        for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(m_data.GetRoot(), 0); member;
             member = TavDictionaryEntry::GetNext(member))
            TavDictionaryEntry::AddCopy(data, member);
    } else {
        dictionary.AddString(object, "data", dataText);
    }
    dictionary.AddString(object, "message", message);
    dictionary.AddString(object, "customActionText", customActionText);
    dictionary.AddString(object, "customSound", customSound);
}

TavDictionary& NotificationData::GetData()
{
    // Text of up to two characters, such as "{}", has no members to offer. An object that already
    // has members is not parsed over, which keeps changes a caller made through the returned
    // reference.
    if (!dataIsObject && dataText.GetCharCount() > 2 && TavDictionaryEntry::IsEmpty(m_data.GetRoot())) {
        m_data.Clear();
        // Text that is not a JSON object leaves the data empty.
        TavDictionary parsed;
        if (parsed.LoadFromString(dataText.CStr(), dataText.GetLength(), nullptr) &&
            parsed.GetRoot()->type == kTavDictionaryObject) {
            // The members are copied because the parsed dictionary is destroyed at the end of this
            // block.
            for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(parsed.GetRoot(), 0); member;
                 member = TavDictionaryEntry::GetNext(member))
                TavDictionaryEntry::AddCopy(m_data.GetRoot(), member);
        }
    }
    return m_data;
}
