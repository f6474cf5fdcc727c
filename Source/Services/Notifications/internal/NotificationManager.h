#pragma once

// Private to GameNotifications: its own sources, tests and fuzz targets.
#ifndef TAV_INTERNALS_GameNotifications
#error "an internal header of GameNotifications: include its public headers instead"
#endif

// The manager's state, shared by the files that make up Notifications.

#include "Notifications.h"

#include "TavDictionary.h"

#include <memory>
#include <string>
#include <vector>

namespace notifications {

// The largest duration or time the manager works with, in seconds.
inline constexpr int64_t kMaxSeconds = int64_t{1} << 40;

struct SituationEntry {
    TavStringT name;
    Notifications::SituationHandler handler = nullptr;
};

struct Manager {
    Notifications::Settings settings;
    std::vector<SituationEntry> registry;
    // By due time, earliest first; owns its records.
    std::vector<std::unique_ptr<NotificationData>> schedule;
    // How many reminders the last rebuild handed to the device.
    int32_t placedLastPass = 0;
    TavDictionary templates;
    NotificationData current;
    NotificationData* dispatching = nullptr;
    bool opened = false;
};

} // namespace notifications
