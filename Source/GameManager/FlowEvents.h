#pragma once

// The factories of the flow event kinds: each fixes the kind's name,
// priority, flags, delays and payload and plugs in the callbacks of the
// system that shows it. The caller owns the new event until it hands it to
// FlowManager::QueueEvent or FlowManager::PushEvent.
//
// Payloads: a dictionary (a TavDictionary object), a copy of a string, or an
// integer stored as the user data itself; the first two are freed with the
// event. A kind without an is-finished callback finishes on the frame after
// it started.

#include "FlowEvent.h"

#include <cstdint>

class TavStringT;

namespace FlowEvents {

// Flag values of the kinds.
enum : uint8_t {
    kNotPreemptible = FlowEvent::kFlagNotPreemptible,
    kUnique = FlowEvent::kFlagUnique,
    kNoDelayAfterInterrupt = FlowEvent::kFlagNoDelayAfterInterrupt,
    kPausesWorld = FlowEvent::kFlagPausesWorld,
};

FlowEvent* CreateHi5Event();
// position and bounds: x, y, z, w (stored as x, y, z and w = 1).
FlowEvent* CreateXpEvent(const float position[4], const float bounds[4], int32_t amount);
FlowEvent* CreateSessionEndEvent(const TavStringT& name, float delay);
FlowEvent* CreateSmokeEvent();
FlowEvent* CreateMentorEvent(float delay);
FlowEvent* CreateLevelUpEvent(int32_t level, const TavStringT& type, int32_t quantity);
FlowEvent* CreateMasteredEvent(const TavStringT& name);
FlowEvent* CreateTermEvent();
FlowEvent* CreateQuestPopupEvent();
FlowEvent* CreateEnvironmentEvent(const TavStringT& environment);
FlowEvent* CreatePhotoEvent();
FlowEvent* CreateBeltScreenEvent();
FlowEvent* CreateQuestPauseEvent();
FlowEvent* CreateSleepPopupEvent();
FlowEvent* CreateCutsceneEvent(const TavStringT& movie);
FlowEvent* CreatePictureEvent(const TavStringT& picture);
FlowEvent* CreateQuestIntroEvent(const TavStringT& title, const TavStringT& body, const TavStringT& giver);
FlowEvent* CreatePostInitialisationLevelUpCheckEvent();
FlowEvent* CreateUltimateSuitEvent();
FlowEvent* CreatePostLevelUpLevelUpCheckEvent();
FlowEvent* CreateSpecialOfferEvent(const TavStringT& shopId, const TavStringT& title, const TavStringT& description,
                                   const TavStringT& icon, const TavStringT& promotionText,
                                   const TavStringT& orientation, bool refreshCategory, const TavStringT& tagText);
FlowEvent* CreateGoToCoinShopEvent(int32_t value);

// A pop-up: the given name, priority and user data (the context its result
// is called with; not owned), flags 10 (unique, pausing the world), no
// delays, and the description the pop-up screen builds from the texts.
PopupFlowEvent* CreatePopupEvent(const char* name, int32_t priority, const char* title, const char* body,
                                 const char* const* buttons, int32_t buttonCount, PopupResultCallback result,
                                 void* userData, bool closeButton, const char* iconPath, int32_t incentiveValue,
                                 const char* incentiveCurrency, const char* instruction, bool darkBackground);

} // namespace FlowEvents
