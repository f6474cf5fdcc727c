/*
 * Builds the flow queue's events, one factory per kind, each fixing the flags, delays and
 * callbacks. MakeWith creates the bare event, and WithString or WithDictionary attaches a payload
 * that the event frees when it is destroyed. Callbacks later read that payload back, or look up a
 * screen by type and forward to it. A kind without a finish check counts as finished as soon as it
 * is asked. The factories do not queue anything: the caller receives the event and must pass it on
 * or delete it.
 */
#include "FlowEvents.h"

#include "Quests/QuestManager.h"
#include "Quests/ResourceSources.h"
#include "ScreenBeltProgress.h"
#include "ScreenCoinShop.h"
#include "ScreenCutscene.h"
#include "ScreenPicture.h"
#include "ScreenPopup.h"
#include "ScreenPopupPhoto.h"
#include "ScreenPopupPromotion.h"
#include "ScreenQuestPause.h"
#include "ScreenSleep.h"
#include "SubScreenQuests.h"
#include "UICanvas.h"
#include "XP/XpOrb.h"

#include "VariationTracker.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavMemory.h"
#include "TavString.h"

#include <cstdint>

namespace FlowEvents {

namespace {

TavMemoryId s_memoryId("FlowEvents");

namespace R = ResourceSources;

// A kind whose callbacks belong to a real system.
FlowEvent* MakeWith(const char* name, int32_t priority, uint8_t flags, FlowEvent::Callback start,
                    FlowEvent::Callback finish, FlowEvent::Callback interrupt, FlowEvent::Callback resume,
                    FlowEvent::IsFinishedCallback isFinished, float interruptionDelay = 0.0f, float startDelay = 0.0f)
{
    // Delays and callbacks not given stay 0 or null, and FlowEvent skips a null callback. User
    // data is left unset, so a kind that needs a payload must get it from one of the helpers below
    // or set it itself.
    FlowEvent* event = new FlowEvent(name, priority);
    event->SetFlags(flags);
    event->SetDelays(interruptionDelay, startDelay);
    event->SetCallbacks(start, finish, interrupt, resume, isFinished);
    return event;
}

void ReleaseDictionary(void* userData)
{
    TavDictionary::Destroy(static_cast<TavDictionary*>(userData));
}

void ReleaseString(void* userData)
{
    delete static_cast<TavStringT*>(userData);
}

FlowEvent* WithString(FlowEvent* event, const TavStringT& text)
{
    // Copies the text to the heap, so the caller's string need not outlive the call. The release
    // callback must match the payload's type, as the event keeps just an untyped pointer.
    event->SetUserData(new TavStringT(text), ReleaseString);
    return event;
}

FlowEvent* WithDictionary(FlowEvent* event, TavDictionary* payload)
{
    // Takes ownership of payload: it is destroyed with the event, so the caller must not destroy
    // it or attach it to a second event.
    event->SetUserData(payload, ReleaseDictionary);
    return event;
}

// The string payload of a kind made WithString (empty when there is none).
const TavStringT& StringPayload(const FlowEvent* event)
{
    // Static so that a reference to it can be returned. A reference to a real payload is valid as
    // long as the event lives.
    static const TavStringT kEmpty("");
    const auto* text = static_cast<const TavStringT*>(event->GetUserData());
    return text ? *text : kEmpty;
}

// Without its screen a story event has nothing to show and ends at once.
void StartCutscene(FlowEvent* event, void*)
{
    if (auto* screen = UICanvas::FindScreen<ScreenCutscene>())
        screen->StartCutscene(StringPayload(event));
}

void StartPicture(FlowEvent* event, void*)
{
    if (auto* screen = UICanvas::FindScreen<ScreenPicture>())
        screen->StartPicture(StringPayload(event));
}

// The intro's three texts from its payload (a missing one is empty).
void StartQuestIntro(FlowEvent* event, void*)
{
    const auto* payload = static_cast<const TavDictionary*>(event->GetUserData());
    // A null payload skips the loop below, so the quest screen still gets three strings. They
    // belong to this local array and end with the function.
    TavStringT texts[3] = {TavStringT(""), TavStringT(""), TavStringT("")};
    const char* const names[3] = {"title", "body", "giver"};
    for (int i = 0; payload && i < 3; ++i)
        TavDictionaryUtils::GetString(payload->GetRoot(), names[i], &texts[i]);
    SubScreenQuests::StartQuestIntroEvent(texts[0].CStr(), texts[1].CStr(), texts[2].CStr());
}

// The offer event's payload (its dictionary's root), null without one.
const TavDictionaryEntry* OfferPayload(void* userData)
{
    return userData ? static_cast<TavDictionary*>(userData)->GetRoot() : nullptr;
}

TavDictionaryEntry* Root(TavDictionary* dictionary)
{
    return dictionary->GetRoot();
}

// The orbs of the payload's box and amount appear when the event starts;
// it finishes once the group has been collected and has wound down.
void StartXpOrbs(FlowEvent* event, void*)
{
    const auto* payload = static_cast<const TavDictionary*>(event->GetUserData());
    // Defaults for an event without a payload: an empty box at the origin and no experience. The
    // keys read below must match those CreateXpEvent writes.
    float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float size[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t amount = 0;
    if (payload) {
        TavDictionaryEntry::GetVector4(TavDictionaryEntry::GetEntry(payload->GetRoot(), "pos", 1), centre);
        TavDictionaryEntry::GetVector4(TavDictionaryEntry::GetEntry(payload->GetRoot(), "bounds", 1), size);
        TavDictionaryUtils::GetInt(payload->GetRoot(), "XP", &amount);
    }
    XpOrb::OnXpFlowEventStart(centre, size, amount);
}

bool XpOrbsFinished(FlowEvent*, void*)
{
    return XpOrb::IsXpFlowEventFinished();
}

} // namespace

// Start also serves as the resume callback, so a pre-empted high five begins again from its start.
// Its priority 0 is the lowest fixed one in these factories, and both delays are one second.
FlowEvent* CreateHi5Event()
{
    return MakeWith("hi5", 0, kUnique, VariationTracker::OnHighFiveStart, VariationTracker::OnHighFiveFinish, nullptr,
                    VariationTracker::OnHighFiveStart, VariationTracker::IsHighFiveFinished, 1.0f, 1.0f);
}

FlowEvent* CreateXpEvent(const float position[4], const float bounds[4], int32_t amount)
{
    TavDictionary* payload = TavDictionary::Create(&s_memoryId);
    // Three components are taken from each argument and the fourth is set to 1, so the caller's
    // fourth value has no effect.
    const float pos[4] = {position[0], position[1], position[2], 1.0f};
    const float box[4] = {bounds[0], bounds[1], bounds[2], 1.0f};
    payload->AddVector4(Root(payload), "pos", pos);
    payload->AddVector4(Root(payload), "bounds", box);
    payload->AddInt(Root(payload), "XP", amount);
    // Without a resume callback, coming back from an interruption changes the state but does not
    // call StartXpOrbs again.
    return WithDictionary(MakeWith("xpOrbs", 3, kUnique, StartXpOrbs, nullptr, nullptr, nullptr, XpOrbsFinished),
                          payload);
}

// The one delay is given both for the first start and for the return after an interruption, but
// the no-delay flag makes InterruptBase use 0 for the latter. With a delay of 2 the event waits 2
// seconds at first and none when it comes back.
FlowEvent* CreateSessionEndEvent(const TavStringT& name, float delay)
{
    return WithString(MakeWith("sessionEnd", 2, kUnique | kNoDelayAfterInterrupt | kPausesWorld, R::StartSessionEnd,
                               R::FinishSessionEnd, R::InterruptSessionEnd, R::ResumeSessionEnd,
                               R::IsLevelUpScreenFinished, delay, delay),
                      name);
}

// The flow does not wait for the smoke: with no finish check, the event counts as finished right
// after its start.
FlowEvent* CreateSmokeEvent()
{
    return MakeWith("smoke", 2, kNotPreemptible | kUnique, R::StartSmoke, nullptr, nullptr, nullptr, nullptr);
}

FlowEvent* CreateMentorEvent(float delay)
{
    return MakeWith("mentor", 2, kNotPreemptible | kUnique, R::StartMentor, nullptr, nullptr, nullptr, nullptr, delay,
                    delay);
}

// The level and its reward travel in a dictionary because the callbacks run later, when the
// arguments are gone. Unique compares the name alone, so a second "levelup" is dropped even when
// its level differs.
FlowEvent* CreateLevelUpEvent(int32_t level, const TavStringT& type, int32_t quantity)
{
    TavDictionary* payload = TavDictionary::Create(&s_memoryId);
    payload->AddInt(Root(payload), "level", level);
    payload->AddString(Root(payload), "type", type);
    payload->AddInt(Root(payload), "quantity", quantity);
    return WithDictionary(MakeWith("levelup", 2, kUnique | kPausesWorld, R::StartLevelUp, R::FinishLevelUp,
                                   R::InterruptLevelUp, R::ResumeLevelUp, R::IsLevelUpScreenFinished),
                          payload);
}

// Not unique, unlike the other kinds that use the level-up screen's finish check: the event name
// is the same for each mastery, so the flag would drop the second of two.
FlowEvent* CreateMasteredEvent(const TavStringT& name)
{
    return WithString(MakeWith("mastered", 2, kPausesWorld, R::StartMastered, R::FinishMastered, R::InterruptMastered,
                               R::ResumeMastered, R::IsLevelUpScreenFinished),
                      name);
}

FlowEvent* CreateTermEvent()
{
    // Its start ends the quest term: a pause, or the finish, the next term
    // and the finished term's story.
    return MakeWith("term", 1, kNotPreemptible | kUnique, [](FlowEvent*, void*) { SubScreenQuests::StartTermEvent(); },
                    nullptr, nullptr, nullptr, nullptr);
}

// Starts the quest pop-up without waiting for it, as no finish check is set.
FlowEvent* CreateQuestPopupEvent()
{
    return MakeWith("questpopup", 1, kNotPreemptible | kUnique,
                    [](FlowEvent*, void*) { SubScreenQuests::StartQuestPopupEvent(); }, nullptr, nullptr, nullptr,
                    nullptr);
}

// Shares its finish check with the level-up, session end and mastery kinds, so a change to
// IsLevelUpScreenFinished affects when all four end.
FlowEvent* CreateEnvironmentEvent(const TavStringT& environment)
{
    return WithString(MakeWith("env", 2, kUnique | kPausesWorld, R::StartEnvironment, R::FinishEnvironment,
                               R::InterruptEnvironment, R::ResumeEnvironment, R::IsLevelUpScreenFinished),
                      environment);
}

FlowEvent* CreatePhotoEvent()
{
    // Each callback looks the screen up again, so the event holds no pointer to a screen that may
    // be gone by then.
    return MakeWith(
        "photo", 3, kUnique | kPausesWorld,
        [](FlowEvent*, void*) { ScreenPopupPhoto::StartPhotoEvent(UICanvas::FindScreen<ScreenPopupPhoto>()); }, nullptr,
        nullptr,
        [](FlowEvent*, void*) { ScreenPopupPhoto::ResumePhotoEvent(UICanvas::FindScreen<ScreenPopupPhoto>()); },
        [](FlowEvent*, void*) {
            // A missing screen counts as finished; otherwise the event would keep running with
            // nothing to end it.
            const auto* popup = UICanvas::FindScreen<ScreenPopupPhoto>();
            return !popup || popup->IsPhotoEventFinished();
        });
}

FlowEvent* CreateBeltScreenEvent()
{
    // Without the screen there is nothing to show: the event ends at once.
    return MakeWith(
        "beltscreen", 2, kUnique | kPausesWorld,
        [](FlowEvent*, void*) {
            // Nothing starts without the screen, and the finish check below must agree by treating
            // a missing screen as finished.
            if (auto* screen = UICanvas::FindScreen<ScreenBeltProgress>())
                screen->StartBeltScreenEvent();
        },
        nullptr, nullptr, nullptr,
        [](FlowEvent*, void*) {
            const auto* screen = UICanvas::FindScreen<ScreenBeltProgress>();
            return !screen || screen->IsBeltScreenEventFinished();
        });
}

FlowEvent* CreateQuestPauseEvent()
{
    return MakeWith(
        "questpause", 2, kNotPreemptible | kUnique,
        [](FlowEvent*, void*) {
            // Asks the screen to show; the event then stays running until the screen reports
            // itself finished.
            if (auto* pause = UICanvas::FindScreen<ScreenQuestPause>())
                pause->RequestShow();
        },
        nullptr, nullptr, nullptr,
        [](FlowEvent*, void*) {
            const auto* pause = UICanvas::FindScreen<ScreenQuestPause>();
            return !pause || pause->IsFinished();
        });
}

// Queued by SleepRewards::CheckPendingReward for an unpaid sleep day. Unique matters because that
// check can run again while the day is still unpaid, and each such run makes a new event.
FlowEvent* CreateSleepPopupEvent()
{
    return MakeWith(
        "sleeppopup", 2, kNotPreemptible | kUnique | kPausesWorld,
        [](FlowEvent*, void*) {
            if (auto* sleep = UICanvas::FindScreen<ScreenSleep>())
                sleep->Open();
        },
        nullptr, nullptr, nullptr,
        [](FlowEvent*, void*) {
            auto* sleep = UICanvas::FindScreen<ScreenSleep>();
            return !sleep || sleep->IsClosed();
        });
}

// StartCutscene reads the movie name back through StringPayload, so the event must be made
// WithString.
FlowEvent* CreateCutsceneEvent(const TavStringT& movie)
{
    return WithString(MakeWith("cutscene", 2, kNotPreemptible | kUnique, StartCutscene, nullptr, nullptr, nullptr,
                               [](FlowEvent*, void*) {
                                   const auto* screen = UICanvas::FindScreen<ScreenCutscene>();
                                   return !screen || screen->IsCutsceneFinished();
                               }),
                      movie);
}

// Follows the cut-scene's pattern; the flag keeps a more important event from cutting the picture
// off.
FlowEvent* CreatePictureEvent(const TavStringT& picture)
{
    return WithString(MakeWith("picture", 2, kNotPreemptible | kUnique, StartPicture, nullptr, nullptr, nullptr,
                               [](FlowEvent*, void*) {
                                   const auto* screen = UICanvas::FindScreen<ScreenPicture>();
                                   return !screen || screen->IsPictureFinished();
                               }),
                      picture);
}

// The keys must match those StartQuestIntro reads. Not unique, so several intros can wait in the
// queue, each with its own three texts.
FlowEvent* CreateQuestIntroEvent(const TavStringT& title, const TavStringT& body, const TavStringT& giver)
{
    TavDictionary* payload = TavDictionary::Create(&s_memoryId);
    payload->AddString(Root(payload), "title", title);
    payload->AddString(Root(payload), "body", body);
    payload->AddString(Root(payload), "giver", giver);
    return WithDictionary(MakeWith("questintro", 2, kNotPreemptible, StartQuestIntro, nullptr, nullptr, nullptr,
                                   [](FlowEvent*, void*) { return SubScreenQuests::IsQuestIntroFinished(); }),
                          payload);
}

// A one-step event: its start callback does the work and it then counts as finished. Without the
// unique flag a second check is not dropped.
FlowEvent* CreatePostInitialisationLevelUpCheckEvent()
{
    return MakeWith("postinitialisationchecklevelup", 2, kNotPreemptible, R::StartPostInitialisationCheck, nullptr,
                    nullptr, nullptr, nullptr);
}

FlowEvent* CreateUltimateSuitEvent()
{
    return MakeWith("ultimatesuit", 2, kNotPreemptible, R::StartUltimateSuit, nullptr, nullptr, nullptr, nullptr);
}

// Differs from the check after initialisation in its name and start callback; flags and priority
// are the same.
FlowEvent* CreatePostLevelUpLevelUpCheckEvent()
{
    return MakeWith("postlevelupchecklevelup", 2, kNotPreemptible, R::StartPostLevelUpCheck, nullptr, nullptr, nullptr,
                    nullptr);
}

FlowEvent* CreateSpecialOfferEvent(const TavStringT& shopId, const TavStringT& title, const TavStringT& description,
                                   const TavStringT& icon, const TavStringT& promotionText,
                                   const TavStringT& orientation, bool refreshCategory, const TavStringT& tagText)
{
    TavDictionary* payload = TavDictionary::Create(&s_memoryId);
    // The start and resume callbacks later receive this same root through OfferPayload, so the
    // keys written here are what the promotion screen can read.
    TavDictionaryEntry* root = Root(payload);
    payload->AddString(root, "shop_id", shopId);
    payload->AddString(root, "title", title);
    payload->AddString(root, "description", description);
    payload->AddString(root, "icon", icon);
    payload->AddString(root, "promotion_text", promotionText);
    payload->AddString(root, "orientation", orientation);
    payload->AddBool(root, "refresh_category", refreshCategory);
    payload->AddString(root, "tag_text", tagText);
    // Without the popup there is no offer to show: the event ends at once.
    return WithDictionary(MakeWith(
                              "specialoffer", 1, kUnique | kPausesWorld,
                              [](FlowEvent*, void* userData) {
                                  // The root handed over belongs to the event's payload and dies
                                  // with the event, so the screen must copy what it wants to keep
                                  // longer.
                                  if (auto* offer = UICanvas::FindScreen<ScreenPopupPromotion>())
                                      offer->StartOfferEvent(OfferPayload(userData));
                              },
                              [](FlowEvent*, void*) {
                                  if (auto* offer = UICanvas::FindScreen<ScreenPopupPromotion>())
                                      offer->FinishOfferEvent();
                              },
                              nullptr,
                              [](FlowEvent*, void* userData) {
                                  if (auto* offer = UICanvas::FindScreen<ScreenPopupPromotion>())
                                      offer->ResumeOfferEvent(OfferPayload(userData));
                              },
                              [](FlowEvent*, void*) {
                                  auto* offer = UICanvas::FindScreen<ScreenPopupPromotion>();
                                  // The finish check doubles as the offer's update call:
                                  // UpdateOfferEvent runs at each poll and its answer decides
                                  // whether the event ends.
                                  return !offer || offer->UpdateOfferEvent();
                              }),
                          payload);
}

FlowEvent* CreateGoToCoinShopEvent(int32_t value)
{
    // The user value not 0: the home screen after a purchase. Without the
    // shop the event ends at once.
    FlowEvent* event = MakeWith(
        "gotocoinshop", 2, kUnique | kPausesWorld,
        [](FlowEvent*, void* userData) {
            // The pointer holds a number, not an address, and must not be dereferenced: 0 arrives
            // as false, 5 as true.
            if (auto* shop = UICanvas::FindScreen<ScreenCoinShop>())
                shop->StartGoToCoinShop(reinterpret_cast<intptr_t>(userData) != 0);
            else
                UICanvas::LoadScreen("scr_coinshop");
        },
        [](FlowEvent*, void*) {
            if (auto* shop = UICanvas::FindScreen<ScreenCoinShop>())
                shop->FinishGoToCoinShop();
        },
        nullptr, nullptr,
        [](FlowEvent*, void*) {
            const auto* shop = UICanvas::FindScreen<ScreenCoinShop>();
            return !shop || shop->IsGoToCoinShopFinished();
        });
    // The value itself is the payload; nothing to free.
    event->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(value)), nullptr);
    return event;
}

PopupFlowEvent* CreatePopupEvent(const char* name, int32_t priority, const char* title, const char* body,
                                 const char* const* buttons, int32_t buttonCount, PopupResultCallback result,
                                 void* userData, bool closeButton, const char* iconPath, int32_t incentiveValue,
                                 const char* incentiveCurrency, const char* instruction, bool darkBackground)
{
    // The event owns this description and destroys it. userData stays the caller's, since no
    // release callback is set below; it comes back as the context of the result callback, so it
    // must stay valid until the pop-up is answered or destroyed.
    TavDictionary* description = TavDictionary::Create();
    ScreenPopup::CreatePopupData(*description, description->GetRoot(), title, body, buttons, buttonCount, closeButton,
                                 iconPath, incentiveValue, incentiveCurrency, instruction, darkBackground);
    PopupFlowEvent* event = new PopupFlowEvent(name, priority, description, result);
    // Unique works by name, so two pop-ups that should both appear need different names.
    event->SetFlags(kUnique | kPausesWorld);
    event->SetDelays(0.0f, 0.0f);
    event->SetUserData(userData, nullptr);
    return event;
}

} // namespace FlowEvents
