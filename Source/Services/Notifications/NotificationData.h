#pragma once

// One local notification: when it fires, what it says and the data the game
// reads back when the player opens it.
//
// Its JSON form (templates, the device payload, the saved situations) is an
// object with "dueTime", "key", "data" (an object or a string), "message",
// "customActionText" and "customSound", written in that order; reading also
// takes "messages", an array of alternative texts of which one is shown. The
// written form never holds "messages", so a payload carries "message", not
// the text that was shown.

#include "TavDictionary.h"
#include "TavString.h"

#include <cstdint>
#include <vector>

class NotificationData {
public:
    NotificationData() = default;
    NotificationData(const NotificationData&) = delete;
    NotificationData& operator=(const NotificationData&) = delete;

    // Reads the members the object holds: the due time becomes "dueTime"
    // (0 when absent, a float truncated) and the messages are emptied in any
    // case; every other field changes only when its member has the right
    // type. The type follows the key. Null reads as an empty object.
    void ReadFromJSON(const TavDictionaryEntry* object);
    // Appends the six members to the object (which the caller gives empty).
    void WriteToJSON(TavDictionary& dictionary, TavDictionaryEntry* object) const;

    // The data object. Data given as text is parsed into it on first use
    // (text of more than two characters, into a still empty object).
    TavDictionary& GetData();

    // Seconds on the game clock at which the notification fires.
    int64_t dueTime = 0;
    TavStringT key;
    // Index in the notification type table, -1 when the key names no type.
    int32_t type = -1;
    // How often the schedule rules moved it later.
    uint8_t moveCount = 0;
    std::vector<TavStringT> messages;
    TavStringT message;
    TavStringT customActionText;
    TavStringT customSound;
    bool dataIsObject = false;
    TavStringT dataText;

private:
    TavDictionary m_data;
};
