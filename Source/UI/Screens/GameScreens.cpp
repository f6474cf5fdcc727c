/*
 * Gives the canvas's screen classes slots that own their objects, and routes the display link's
 * calls to those objects. RegisterAll points the slots at the shop and the services, registers a
 * maker per class and installs the display; the canvas then makes and deletes screens through the
 * makers. The display looks a screen up afresh when called, or goes through the inventory's static
 * functions, and keeps no screen pointer itself. It also joins the game's flow to the popup
 * screen, holding the flow's answer and a popup that has to wait. The canvas and the link get raw
 * pointers into the slots, so the Screens destructor takes both back.
 */
#include "GameScreens.h"

#include "HudLink.h"
#include "ScreenBeltProgress.h"
#include "ScreenCoinShop.h"
#include "ScreenCredits.h"
#include "ScreenCustomisation.h"
#include "ScreenCutscene.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenHome.h"
#include "ScreenLegal.h"
#include "ScreenLevelUp.h"
#include "ScreenMap.h"
#include "ScreenPicture.h"
#include "ScreenPopup.h"
#include "ScreenPopupPhoto.h"
#include "ScreenPopupPromotion.h"
#include "ScreenQuestPause.h"
#include "ScreenQuestPopup.h"
#include "ScreenSettings.h"
#include "ScreenSleep.h"
#include "ShopScreenServices.h"
#include "SubScreenCamera.h"
#include "SubScreenCurrency.h"
#include "SubScreenHint.h"
#include "SubScreenInventory.h"
#include "SubScreenMainMenu.h"
#include "SubScreenQuests.h"
#include "SubScreenStarProgress.h"
#include "SubScreenXP.h"
#include "UICanvas.h"

#include "TavDictionary.h"

#include "TavAssert.h"

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// Named, not anonymous: the screens' slots, a member type of the exported
// Screens class, hold one.
namespace gamescreens {

// The display's operations on this library's screens.
class ScreensDisplay final : public HudLink::Display, public ScreenPopup::ClosedListener {
public:
    // The two numbers go unused: the sub-screen is told to set its currency, not what changed. As
    // in the other lookups here, a screen that is not found makes the call do nothing.
    void CurrencyChanged(int32_t, int32_t) override
    {
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            currency->SetCurrency();
    }
    void CurrencyReward() override
    {
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            currency->MarkDirty();
    }
    void ShowHint(const char* id) override
    {
        if (auto* hint = UICanvas::FindScreen<SubScreenHint>())
            hint->ShowHint(id);
    }
    void HideHint() override
    {
        if (auto* hint = UICanvas::FindScreen<SubScreenHint>())
            hint->HideMe();
    }
    void UpdateHint(const float anchor[2], const float target[4]) override
    {
        if (auto* hint = UICanvas::FindScreen<SubScreenHint>())
            hint->UpdateHint(anchor, target);
    }
    void SetHintObject(const float* box) override
    {
        if (auto* hint = UICanvas::FindScreen<SubScreenHint>())
            hint->SetObjectBox(box);
    }
    void HighlightCamera(bool on) override
    {
        if (auto* camera = UICanvas::FindScreen<SubScreenCamera>())
            camera->HighlightCamera(on);
    }
    void ShowCamera(bool show) override
    {
        if (auto* camera = UICanvas::FindScreen<SubScreenCamera>())
            show ? camera->ShowMe() : camera->HideMe();
    }
    void ShowCurrency(bool show) override
    {
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            show ? currency->ShowMe() : currency->HideMe();
    }
    void CreateStar(int32_t before, int32_t after) override
    {
        if (auto* star = UICanvas::FindScreen<SubScreenStarProgress>())
            star->CreateStar(before, after);
    }
    // The kind is wrapped in a string object for the panel; the position and amount pass through
    // unchanged.
    void ShowGain(float x, float y, int32_t amount, const char* kind) override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->ShowGain(x, y, amount, TavStringT(kind));
    }
    void CloseCollectPanel() override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->Close();
    }
    // The flow's answer carries no data of its own: the popup's carries this
    // display.
    void ShowPopup(const TavDictionary* description, HudLink::PopupAnswer answer, void*) override
    {
        if (!description)
            return;
        ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
        if (popup && popup->IsOpen()) {
            // The description belongs to the caller, so its children are copied into a dictionary
            // the display owns and can show later. The answer is kept beside it rather than in
            // m_flowAnswer, which may still serve the popup now open.
            m_pending.description = std::make_unique<TavDictionary>();
            TavDictionaryEntry::AddCopiesOfChildren(m_pending.description->GetRoot(), description);
            m_pending.answer = answer;
            return;
        }
        // Set before ShowPopup, so that AnswerFlow would find it even if the popup answered before
        // that call returned. A popup that is not shown leaves no answer behind.
        m_flowAnswer = answer;
        if (!popup || popup->ShowPopup(description->GetRoot(), AnswerFlow, this) == 0)
            m_flowAnswer = nullptr;
    }
    // The flow has its answer already when it hides its popup.
    void HidePopup() override
    {
        // Both are cleared before HideMe: should hiding lead to AnswerFlow or PopupClosed, the
        // first finds no answer to call and the second no waiting popup to show.
        m_flowAnswer = nullptr;
        m_pending = PendingFlowPopup();
        if (auto* popup = UICanvas::FindScreen<ScreenPopup>())
            popup->HideMe();
    }

    // The inventory operations go through static functions of its class, so unlike the calls above
    // they do no lookup and no null check here.
    void InventoryHighlight() override { SubScreenInventory::Highlight(); }
    void ShowInventory(bool show) override { show ? SubScreenInventory::ShowMe() : SubScreenInventory::HideMe(); }
    void InventoryPurchaseData(int64_t seconds) override { SubScreenInventory::UpdatePurchaseData(seconds); }
    const char* InventoryCategory(int32_t index) const override { return SubScreenInventory::GetCategory(index); }
    void InventoryTimerExpired(int32_t id) override { SubScreenInventory::UpdateItemForTimer(id); }
    int32_t InventoryRepairRows(const HudLink::RepairRow** outRows) override
    {
        // The caller borrows a pointer into m_repairRows, so the rows hold until the next call
        // rebuilds the list or the display is destroyed. With no repairs the count is 0 and the
        // pointer must not be read.
        m_repairRows.clear();
        for (const auto& entry : SubScreenInventory::GetRepairDisplayList())
            m_repairRows.push_back({entry.category, entry.item, entry.timerId});
        if (outRows)
            *outRows = m_repairRows.data();
        return static_cast<int32_t>(m_repairRows.size());
    }
    void InventoryUpdateItem(int32_t category, int32_t item, bool running) override
    {
        SubScreenInventory::UpdateSingleItem(category, item, running);
    }
    void InventoryEndInteractiveMode() override { SubScreenInventory::EndInteractiveMode(); }
    int32_t InventoryCountUnlocks(const char* item, int32_t all) const override
    {
        return SubScreenInventory::CountUnlocksForItem(item, all != 0);
    }
    int32_t InventoryUnlockProgress(const char* item, int32_t level) const override
    {
        return SubScreenInventory::GetUnlockProgressPercent(item, level);
    }
    void InventoryRepairNotification(const char*) override { SubScreenInventory::ShowRepairNotification(); }
    void InventoryRefreshCategory() override { SubScreenInventory::RefreshCurrentCategory(); }
    void InventoryCloseDetails(const char* item) override { SubScreenInventory::CloseLargePopup(item); }
    void InventoryPlaceModeForItem(const char* item) override { SubScreenInventory::OpenPlaceModeForItem(item); }
    void InventoryPlacementAction() override { SubScreenInventory::PlacementAction(); }

    // The popup closed: a flow popup that waited is shown now; one the canvas
    // refuses is answered as dismissed, so its flow event ends.
    void PopupClosed() override
    {
        ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
        // Nothing to do when no popup waits. If another popup is open by now, the waiting one
        // stays in m_pending until the next close.
        if (!m_pending.description || (popup && popup->IsOpen()))
            return;
        // Taken into a local first: it keeps the description alive through ShowPopup, and a popup
        // that comes to wait during that call is not wiped afterwards. The move empties the
        // description but leaves the plain answer pointer set, hence the reset.
        PendingFlowPopup pending = std::move(m_pending);
        m_pending = PendingFlowPopup();
        m_flowAnswer = pending.answer;
        if (!popup || popup->ShowPopup(pending.description->GetRoot(), AnswerFlow, this) == 0) {
            // Cleared before the answer is called, so that if the flow opens its next popup from
            // inside the answer, that popup's own answer is not lost. The call uses the local
            // copy, with result 0 for dismissed.
            m_flowAnswer = nullptr;
            if (pending.answer)
                pending.answer("", 0);
        }
    }

private:
    // The popup's answer to the flow popup it shows.
    static void AnswerFlow(int32_t result, void* self)
    {
        // `self` is the display that was passed to ShowPopup along with this function. A result of
        // 1 reaches the flow as answer("", 1); after HidePopup the member is null and nothing is
        // called.
        if (HudLink::PopupAnswer answer = static_cast<ScreensDisplay*>(self)->m_flowAnswer)
            answer("", result);
    }

    // The flow's answer to the popup it opened; the popup's own callback
    // shape differs, so the answer is kept here for the one popup open at a
    // time.
    HudLink::PopupAnswer m_flowAnswer = nullptr;
    // A flow popup that met a popup opened directly waits here (a copy of
    // its description) and is shown when that one closes; the flow waits for
    // its answer meanwhile.
    struct PendingFlowPopup {
        std::unique_ptr<TavDictionary> description;
        HudLink::PopupAnswer answer = nullptr;
    };
    PendingFlowPopup m_pending;
    // The running repairs as last listed (the rows a caller borrows).
    std::vector<HudLink::RepairRow> m_repairRows;
};
} // namespace gamescreens

using gamescreens::ScreensDisplay;

// Kept on the heap by Screens, which can be neither copied nor moved, so the addresses given to
// the canvas, the makers and the HudLink stay good for its whole life.
struct GameScreens::Screens::Slots {
    // One screen class's object while the canvas has it made, and what the
    // shop and reward screens are made with.
    struct Slot {
        std::unique_ptr<TavFlashManagerListener> object;
        // How the canvas makes and deletes `object`.
        std::unique_ptr<UICanvas::ScreenClass> maker;
        // These three are null until RegisterAll fills them, and Create dereferences the shop and
        // services pointers without a check.
        ShopScreens::Services* shop = nullptr;
        const GameScreens::Services* services = nullptr;
        ScreensDisplay* display = nullptr;
    };
    // One slot per entry of the canvas's creation order, matched by position. A new screen class
    // needs this number raised along with its line in RegisterAll, which asserts that the sizes
    // agree.
    std::array<Slot, 26> slots;
    // What the profile, the canvas and the game framework reach the screens
    // through while these slots are registered.
    ScreensDisplay display;
    // Set by RegisterAll, so that a Screens that was never registered does not take another
    // display off the link when it goes.
    bool displayInstalled = false;
};

namespace {

using ScreenSlot = GameScreens::Screens::Slots::Slot;

// What each screen class is made with, of the screens' services.
ScreenLegal::WebPages* ServicesOf(const GameScreens::Services& s, std::type_identity<ScreenLegal>)
{
    // The tag argument carries no data; its type picks the overload for the screen class. A null
    // service is passed on as it is.
    return s.webPages;
}
ScreenHome::Panels* ServicesOf(const GameScreens::Services& s, std::type_identity<ScreenHome>)
{
    return s.homePanels;
}
ScreenGeneratorCollect::Sources* ServicesOf(const GameScreens::Services& s,
                                            std::type_identity<ScreenGeneratorCollect>)
{
    return s.collectPanel;
}
SubScreenCamera::Flow* ServicesOf(const GameScreens::Services& s, std::type_identity<SubScreenCamera>)
{
    return s.camera;
}
ScreenSettings::Services* ServicesOf(const GameScreens::Services& s, std::type_identity<ScreenSettings>)
{
    return s.settings;
}
ScreenQuestPause::QuestLine* ServicesOf(const GameScreens::Services& s, std::type_identity<ScreenQuestPause>)
{
    return s.questPause;
}
ScreenCustomisation::Game* ServicesOf(const GameScreens::Services& s, std::type_identity<ScreenCustomisation>)
{
    return s.customisation;
}
SubScreenCurrency::Game* ServicesOf(const GameScreens::Services& s, std::type_identity<SubScreenCurrency>)
{
    return s.currency;
}
SubScreenXP::Game* ServicesOf(const GameScreens::Services& s, std::type_identity<SubScreenXP>)
{
    return s.experienceBar;
}
SubScreenQuests::QuestLine* ServicesOf(const GameScreens::Services& s, std::type_identity<SubScreenQuests>)
{
    return s.questsPanel;
}

// True for the classes that have a ServicesOf overload above. An overload must stand before this
// concept to be seen; without one, Create falls through to the default constructor.
template <typename T>
concept MadeWithServices = requires(const GameScreens::Services& s) { ServicesOf(s, std::type_identity<T>{}); };

// A screen class whose object lives in its slot.
template <typename T>
class SlotClass final : public UICanvas::ScreenClass {
public:
    explicit SlotClass(ScreenSlot& slot) : m_slot(slot) {}
    void Create() override
    {
        // A second Create while the object exists keeps that object, so it is neither replaced nor
        // added as a listener twice.
        ScreenSlot& s = m_slot;
        if (s.object)
            return;
        // Chosen at compile time, first match wins. The popup comes first because it takes two
        // arguments: its stock and the display, whose PopupClosed shows a waiting popup. A class
        // that can be built from the shop services gets those even if it also has a ServicesOf
        // overload.
        if constexpr (std::is_same_v<T, ScreenPopup>)
            s.object = std::make_unique<T>(s.services->popupStock, s.display);
        else if constexpr (std::is_constructible_v<T, ShopScreens::Services&>)
            s.object = std::make_unique<T>(*s.shop);
        else if constexpr (MadeWithServices<T>)
            s.object = std::make_unique<T>(ServicesOf(*s.services, std::type_identity<T>{}));
        else
            s.object = std::make_unique<T>();
        // Constructing a screen does not make it a listener, so it is added here, once it is fully
        // built.
        TavFlashManager::AddListener(s.object.get());
    }
    // No RemoveListener is needed for a screen built on ScreenInterface, whose destructor does it.
    // The maker stays in the slot, so Create can run again later.
    void Destroy() override { m_slot.object.reset(); }
    // Null before Create and after Destroy.
    TavFlashManagerListener* Instance() override { return m_slot.object.get(); }

private:
    ScreenSlot& m_slot;
};

// Registers the class under its name, its object in the class's slot (the
// slots follow the canvas's creation order).
template <typename T>
void RegisterSlotClass(std::span<ScreenSlot> slots)
{
    // The position of the class's name in the creation order picks the slot: the third name gets
    // slots[2]. A name that is not in the order, or lies beyond the slots, ends in the fatal error
    // below.
    const auto order = UICanvas::GetCreationOrder();
    for (size_t i = 0; i < order.size() && i < slots.size(); ++i)
        if (std::strcmp(order[i], T::kClassName) == 0) {
            // The slot owns the maker and the canvas gets its plain pointer, so it must be stored
            // before it is registered and stay until ClearScreenClasses.
            slots[i].maker = std::make_unique<SlotClass<T>>(slots[i]);
            UICanvas::RegisterScreenClass(T::kClassName, slots[i].maker.get());
            return;
        }
    TAV_FATAL("GameScreens: %s is no screen class of the canvas", T::kClassName);
}

} // namespace

// Defined here, as is the destructor, because the header only declares Slots and the unique_ptr
// needs the whole type to delete it.
GameScreens::Screens::Screens() : m_slots(std::make_unique<Slots>()) {}

GameScreens::Screens::~Screens()
{
    // Screens are deleted by hand first. Left to the members' own destruction, which runs in
    // reverse order, the display would go before the slots, while the popup still held a pointer
    // to it.
    for (ScreenSlot& slot : m_slots->slots)
        slot.object.reset();
    // The makers and the display are destroyed with m_slots after this body, so the canvas and the
    // link must let go of them now.
    UICanvas::ClearScreenClasses();
    if (m_slots->displayInstalled)
        HudLink::Install(nullptr);
}

void GameScreens::RegisterAll(Screens& screens, ShopScreens::Services& shop)
{
    auto& slots = screens.GetSlots().slots;
    // Every slot gets the same three pointers, whatever its class needs. The services are kept by
    // address and read in Create, so they may still be filled in after this call.
    for (ScreenSlot& slot : slots) {
        slot.shop = &shop;
        slot.services = &screens.GetServices();
        slot.display = &screens.GetSlots().display;
    }
    TAV_ASSERT(UICanvas::GetCreationOrder().size() == slots.size(), "a slot per screen class");
    // The order of these lines does not matter, since each class finds its slot by name.
    RegisterSlotClass<ScreenCredits>(slots);
    RegisterSlotClass<ScreenCustomisation>(slots);
    RegisterSlotClass<SubScreenInventory>(slots);
    RegisterSlotClass<ScreenHome>(slots);
    RegisterSlotClass<ScreenGeneratorCollect>(slots);
    RegisterSlotClass<ScreenPopup>(slots);
    RegisterSlotClass<ScreenSettings>(slots);
    RegisterSlotClass<ScreenLegal>(slots);
    RegisterSlotClass<ScreenCutscene>(slots);
    RegisterSlotClass<ScreenPicture>(slots);
    RegisterSlotClass<ScreenQuestPause>(slots);
    RegisterSlotClass<ScreenQuestPopup>(slots);
    RegisterSlotClass<ScreenCoinShop>(slots);
    RegisterSlotClass<ScreenPopupPromotion>(slots);
    RegisterSlotClass<ScreenPopupPhoto>(slots);
    RegisterSlotClass<ScreenLevelUp>(slots);
    RegisterSlotClass<ScreenBeltProgress>(slots);
    RegisterSlotClass<ScreenMap>(slots);
    RegisterSlotClass<ScreenSleep>(slots);
    RegisterSlotClass<SubScreenMainMenu>(slots);
    RegisterSlotClass<SubScreenCurrency>(slots);
    RegisterSlotClass<SubScreenCamera>(slots);
    RegisterSlotClass<SubScreenHint>(slots);
    RegisterSlotClass<SubScreenStarProgress>(slots);
    RegisterSlotClass<SubScreenXP>(slots);
    RegisterSlotClass<SubScreenQuests>(slots);
    HudLink::Install(&screens.GetSlots().display);
    screens.GetSlots().displayInstalled = true;
}
