#pragma once

// The notifications' tests share this fixture: a bundle and a documents
// folder of their own, a recording game (clock fixed, random picks from a
// list, timers, sleep, repairs, quest, display count, popups queued) and a
// recording device, and the game events 145, 149 and 150 recorded.

#include "Notifications.h"

#include "TempDir.h"

#include "GameEvents.h"
#include "TavFile.h"
#include "TavNotifications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace notificationtest {

inline constexpr int64_t kNow = 1000000;

struct QueuedPopup {
    std::string name;
    int32_t priority = 0;
    std::string title;
    std::string body;
    std::vector<std::string> buttons;
    bool closeButton = false;
    void (*result)(const char*, int32_t, void*) = nullptr;
    void* context = nullptr;
};

struct DeviceNotification {
    std::string id;
    std::string body;
    std::string action;
    std::string sound;
    float fireDelay = 0.0f;
    std::string payload;
};

struct FakeGame {
    int64_t now = kNow;
    std::vector<uint32_t> randoms;
    size_t nextRandom = 0;
    std::vector<NotificationTimer> timers;
    int64_t lastTimeSlept = 0;
    bool hasProfile = true;
    std::map<std::string, std::string> repairNames; // item id -> repair name
    std::vector<std::string> trainingItems;
    int32_t repairQueueCount = 0;
    int64_t repairQueueSeconds = 0;
    bool hasQuest = false;
    int64_t questFreeSkipTime = 0;
    int32_t displayCount = 0;
    std::vector<QueuedPopup> popups;
    // Device.
    std::vector<DeviceNotification> scheduled;
    int32_t cancelAllCount = 0;
    std::vector<int32_t> badges;
    // Game events: id and the bool argument.
    std::vector<std::pair<int32_t, bool>> events;
};

FakeGame& Game();

// Makes a manager handed the fake game and device, clears them and the game
// events; RemoveFakes destroys it.
void InstallFakes();
void RemoveFakes();
// The manager InstallFakes made.
NotificationManager& Manager();

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a bundle file under "Media/Notifications/".
    void WriteBundle(const std::string& name, const std::string& text);
    void WriteDocument(const std::string& name, const std::string& text);
    std::string ReadDocument(const std::string& name) const;
    bool HasDocument(const std::string& name) const;
    // Writes the two bundle files and creates the manager.
    void Start(const std::string& config, const std::string& templates);

    tavtest::TempDir m_bundle;
    tavtest::TempDir m_documents;
};

// The keys of the schedule with their due times relative to kNow.
std::vector<std::pair<std::string, int64_t>> Schedule();
// Settles the schedule; false when 100000 passes did not.
bool Settle();

} // namespace notificationtest
