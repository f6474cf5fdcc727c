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
#include <type_traits>
#include <utility>
#include <vector>

namespace {

template <typename T>
UICanvas::ScreenClass ClassOf()
{
    return UICanvas::ScreenClass{[](void*) { T::Create(); }, [](void*) { T::Destroy(); },
                                 [](void*) -> TavFlashManagerListener* { return T::GetInstance(); }};
}

// A shop or reward screen: made with the game it asks.
template <typename T>
UICanvas::ScreenClass ShopClassOf(ShopScreens::Services& shop)
{
    return UICanvas::ScreenClass{[](void* context) { T::Create(*static_cast<ShopScreens::Services*>(context)); },
                                 [](void*) { T::Destroy(); },
                                 [](void*) -> TavFlashManagerListener* { return T::GetInstance(); }, &shop};
}

} // namespace

// One screen class's object while the canvas has it made, and what the shop
// and reward screens are made with.
struct ScreenSlot {
    std::unique_ptr<TavFlashManagerListener> object;
    ShopScreens::Services* shop = nullptr;
};

struct GameScreens::Screens::Slots {
    std::array<ScreenSlot, 26> slots;
};

namespace
{

// A screen class whose object lives in its slot.
template <typename T>
UICanvas::ScreenClass SlotClassOf(ScreenSlot& slot)
{
    auto create = [](void* context) {
        auto& s = *static_cast<ScreenSlot*>(context);
        if (s.object)
            return;
        if constexpr (std::is_constructible_v<T, ShopScreens::Services&>)
            s.object = std::make_unique<T>(*s.shop);
        else
            s.object = std::make_unique<T>();
        TavFlashManager::AddListener(s.object.get());
    };
    return UICanvas::ScreenClass{create, [](void* context) { static_cast<ScreenSlot*>(context)->object.reset(); },
                                 [](void* context) { return static_cast<ScreenSlot*>(context)->object.get(); }, &slot};
}

// The display's operations on this library's screens.
class ScreensDisplay final : public HudLink::Display {
public:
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
    void ShowPopup(const TavDictionary* description, HudLink::PopupAnswer answer, void* userData) override
    {
        if (!description)
            return;
        ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
        if (popup && popup->IsOpen()) {
            m_pending.description = std::make_unique<TavDictionary>();
            TavDictionaryEntry::AddCopiesOfChildren(m_pending.description->GetRoot(), description);
            m_pending.answer = answer;
            m_pending.userData = userData;
            return;
        }
        m_flowAnswer = answer;
        if (!popup || popup->ShowPopup(description->GetRoot(), AnswerFlow, userData) == 0)
            m_flowAnswer = nullptr;
    }
    // The flow has its answer already when it hides its popup.
    void HidePopup() override
    {
        m_flowAnswer = nullptr;
        m_pending = PendingFlowPopup();
        if (auto* popup = UICanvas::FindScreen<ScreenPopup>())
            popup->HideMe();
    }

    void InventoryHighlight() override { SubScreenInventory::Highlight(); }
    void ShowInventory(bool show) override { show ? SubScreenInventory::ShowMe() : SubScreenInventory::HideMe(); }
    void InventoryPurchaseData(int64_t seconds) override { SubScreenInventory::UpdatePurchaseData(seconds); }
    const char* InventoryCategory(int32_t index) const override { return SubScreenInventory::GetCategory(index); }
    void InventoryTimerExpired(int32_t id) override { SubScreenInventory::UpdateItemForTimer(id); }
    int32_t InventoryRepairRows(const HudLink::RepairRow** outRows) override
    {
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
    void ShowPendingFlowPopup()
    {
        ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
        if (!m_pending.description || (popup && popup->IsOpen()))
            return;
        PendingFlowPopup pending = std::move(m_pending);
        m_pending = PendingFlowPopup();
        m_flowAnswer = pending.answer;
        if (!popup || popup->ShowPopup(pending.description->GetRoot(), AnswerFlow, pending.userData) == 0) {
            m_flowAnswer = nullptr;
            if (pending.answer)
                pending.answer("", 0);
        }
    }

private:
    // The popup's answer to the flow popup it shows.
    static void AnswerFlow(int32_t result, void*);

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
        void* userData = nullptr;
    };
    PendingFlowPopup m_pending;
    // The running repairs as last listed (the rows a caller borrows).
    std::vector<HudLink::RepairRow> m_repairRows;
};
// The popup's callbacks carry the flow's data, not the display: they reach
// the one display through here.
ScreensDisplay g_display;

void ScreensDisplay::AnswerFlow(int32_t result, void*)
{
    if (HudLink::PopupAnswer answer = g_display.m_flowAnswer)
        answer("", result);
}

} // namespace

GameScreens::Screens::Screens() : m_slots(std::make_unique<Slots>()) {}

GameScreens::Screens::~Screens()
{
    for (ScreenSlot& slot : m_slots->slots)
        slot.object.reset();
    UICanvas::ClearScreenClasses();
}

void GameScreens::RegisterAll(Screens& screens, ShopScreens::Services& shop)
{
    auto& slots = screens.GetSlots().slots;
    for (ScreenSlot& slot : slots)
        slot.shop = &shop;
    // A slot per class, by its place in the creation order.
    auto slot = [&slots](const char* name) -> ScreenSlot& {
        const auto order = UICanvas::GetCreationOrder();
        for (size_t i = 0; i < order.size(); ++i)
            if (std::strcmp(order[i], name) == 0)
                return slots[i];
        TAV_FATAL("GameScreens: no screen class %s", name);
    };
    UICanvas::RegisterScreenClass("ScreenCredits", SlotClassOf<ScreenCredits>(slot("ScreenCredits")));
    UICanvas::RegisterScreenClass("ScreenCustomisation", SlotClassOf<ScreenCustomisation>(slot("ScreenCustomisation")));
    UICanvas::RegisterScreenClass("SubScreenInventory", ClassOf<SubScreenInventory>());
    UICanvas::RegisterScreenClass("ScreenHome", SlotClassOf<ScreenHome>(slot("ScreenHome")));
    UICanvas::RegisterScreenClass("ScreenGeneratorCollect",
                                  SlotClassOf<ScreenGeneratorCollect>(slot("ScreenGeneratorCollect")));
    UICanvas::RegisterScreenClass("ScreenPopup", SlotClassOf<ScreenPopup>(slot("ScreenPopup")));
    UICanvas::RegisterScreenClass("ScreenSettings", SlotClassOf<ScreenSettings>(slot("ScreenSettings")));
    UICanvas::RegisterScreenClass("ScreenLegal", SlotClassOf<ScreenLegal>(slot("ScreenLegal")));
    UICanvas::RegisterScreenClass("ScreenCutscene", SlotClassOf<ScreenCutscene>(slot("ScreenCutscene")));
    UICanvas::RegisterScreenClass("ScreenPicture", SlotClassOf<ScreenPicture>(slot("ScreenPicture")));
    UICanvas::RegisterScreenClass("ScreenQuestPause", SlotClassOf<ScreenQuestPause>(slot("ScreenQuestPause")));
    UICanvas::RegisterScreenClass("ScreenQuestPopup", SlotClassOf<ScreenQuestPopup>(slot("ScreenQuestPopup")));
    UICanvas::RegisterScreenClass("ScreenCoinShop", SlotClassOf<ScreenCoinShop>(slot("ScreenCoinShop")));
    UICanvas::RegisterScreenClass("ScreenPopupPromotion",
                                  SlotClassOf<ScreenPopupPromotion>(slot("ScreenPopupPromotion")));
    UICanvas::RegisterScreenClass("ScreenPopupPhoto", SlotClassOf<ScreenPopupPhoto>(slot("ScreenPopupPhoto")));
    UICanvas::RegisterScreenClass("ScreenLevelUp", SlotClassOf<ScreenLevelUp>(slot("ScreenLevelUp")));
    UICanvas::RegisterScreenClass("ScreenBeltProgress", SlotClassOf<ScreenBeltProgress>(slot("ScreenBeltProgress")));
    UICanvas::RegisterScreenClass("ScreenMap", SlotClassOf<ScreenMap>(slot("ScreenMap")));
    UICanvas::RegisterScreenClass("ScreenSleep", SlotClassOf<ScreenSleep>(slot("ScreenSleep")));
    UICanvas::RegisterScreenClass("SubScreenMainMenu", SlotClassOf<SubScreenMainMenu>(slot("SubScreenMainMenu")));
    UICanvas::RegisterScreenClass("SubScreenCurrency", SlotClassOf<SubScreenCurrency>(slot("SubScreenCurrency")));
    UICanvas::RegisterScreenClass("SubScreenCamera", SlotClassOf<SubScreenCamera>(slot("SubScreenCamera")));
    UICanvas::RegisterScreenClass("SubScreenHint", SlotClassOf<SubScreenHint>(slot("SubScreenHint")));
    UICanvas::RegisterScreenClass("SubScreenStarProgress",
                                  SlotClassOf<SubScreenStarProgress>(slot("SubScreenStarProgress")));
    UICanvas::RegisterScreenClass("SubScreenXP", ClassOf<SubScreenXP>());
    UICanvas::RegisterScreenClass("SubScreenQuests", ClassOf<SubScreenQuests>());
    HudLink::Install(&g_display);
    ScreenPopup::SetClosedHook([] { g_display.ShowPendingFlowPopup(); });
}
