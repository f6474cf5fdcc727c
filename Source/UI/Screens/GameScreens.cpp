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

#include <memory>
#include <vector>
#include <utility>

namespace {

template <typename T>
UICanvas::ScreenClass ClassOf()
{
    return UICanvas::ScreenClass{[] { T::Create(); }, [] { T::Destroy(); },
                                 []() -> TavFlashManagerListener* { return T::GetInstance(); }};
}

// The flow's answer to the popup it opened; the popup's own callback shape
// differs, so the answer is kept here for the one popup open at a time.
HudLink::PopupAnswer g_flowAnswer = nullptr;
// A flow popup that met a popup opened directly waits here (a copy of its
// description) and is shown when that one closes; the flow waits for its
// answer meanwhile.
struct PendingFlowPopup {
    std::unique_ptr<TavDictionary> description;
    HudLink::PopupAnswer answer = nullptr;
    void* userData = nullptr;
};
PendingFlowPopup g_pending;

void AnswerFlow(int32_t result, void*)
{
    if (HudLink::PopupAnswer answer = g_flowAnswer)
        answer("", result);
}

const HudLink::Table kTable = [] {
    HudLink::Table t;
    t.currencyChanged = [](int32_t, int32_t) { SubScreenCurrency::SetCurrency(); };
    t.currencyReward = [] { SubScreenCurrency::MarkDirty(); };
    t.showHint = [](const char* id) { SubScreenHint::ShowHint(TavStringT(id)); };
    t.hideHint = [] { SubScreenHint::HideMe(); };
    t.updateHint = [](const float anchor[2], const float target[4]) { SubScreenHint::UpdateHint(anchor, target); };
    t.highlightCamera = [](bool on) { SubScreenCamera::HighlightCamera(on); };
    t.showCamera = [](bool show) { show ? SubScreenCamera::ShowMe() : SubScreenCamera::HideMe(); };
    t.showCurrency = [](bool show) { show ? SubScreenCurrency::ShowMe() : SubScreenCurrency::HideMe(); };
    t.createStar = [](int32_t before, int32_t after) { SubScreenStarProgress::CreateStar(before, after); };
    t.showGain = [](float x, float y, int32_t amount, const char* kind) {
        ScreenGeneratorCollect::ShowGain(x, y, amount, TavStringT(kind));
    };
    t.closeCollectPanel = [] { ScreenGeneratorCollect::Close(); };
    t.showPopup = [](const TavDictionary* description, HudLink::PopupAnswer answer, void* userData) {
        if (!description)
            return;
        if (ScreenPopup::IsOpen()) {
            g_pending.description = std::make_unique<TavDictionary>();
            TavDictionaryEntry::AddCopiesOfChildren(g_pending.description->GetRoot(), description);
            g_pending.answer = answer;
            g_pending.userData = userData;
            return;
        }
        g_flowAnswer = answer;
        if (ScreenPopup::ShowPopup(description->GetRoot(), AnswerFlow, userData) == 0)
            g_flowAnswer = nullptr;
    };
    t.inventoryHighlight = [] { SubScreenInventory::Highlight(); };
    t.showInventory = [](bool show) { show ? SubScreenInventory::ShowMe() : SubScreenInventory::HideMe(); };
    t.inventoryPurchaseData = [](int64_t seconds) { SubScreenInventory::UpdatePurchaseData(seconds); };
    t.inventoryCategory = [](int32_t index) { return SubScreenInventory::GetCategory(index); };
    t.inventoryTimerExpired = [](int32_t id) { SubScreenInventory::UpdateItemForTimer(id); };
    t.inventoryRepairRows = [](const HudLink::RepairRow** outRows) {
        static std::vector<HudLink::RepairRow> rows;
        rows.clear();
        for (const auto& entry : SubScreenInventory::GetRepairDisplayList())
            rows.push_back({entry.category, entry.item, entry.timerId});
        if (outRows)
            *outRows = rows.data();
        return static_cast<int32_t>(rows.size());
    };
    t.inventoryUpdateItem = [](int32_t category, int32_t item, bool running) {
        SubScreenInventory::UpdateSingleItem(category, item, running);
    };
    t.inventoryEndInteractiveMode = [] { SubScreenInventory::EndInteractiveMode(); };
    t.inventoryCountUnlocks = [](const char* item, int32_t all) {
        return SubScreenInventory::CountUnlocksForItem(item, all != 0);
    };
    t.inventoryUnlockProgress = [](const char* item, int32_t level) {
        return SubScreenInventory::GetUnlockProgressPercent(item, level);
    };
    t.inventoryRepairNotification = [](const char*) { SubScreenInventory::ShowRepairNotification(); };
    t.inventoryRefreshCategory = [] { SubScreenInventory::RefreshCurrentCategory(); };
    t.inventoryCloseDetails = [](const char* item) { SubScreenInventory::CloseLargePopup(item); };
    t.inventoryPlaceModeForItem = [](const char* item) { SubScreenInventory::OpenPlaceModeForItem(item); };
    t.inventoryPlacementAction = [] { SubScreenInventory::PlacementAction(); };
    // The flow has its answer already when it hides its popup.
    t.hidePopup = [] {
        g_flowAnswer = nullptr;
        g_pending = PendingFlowPopup();
        ScreenPopup::HideMe();
    };
    return t;
}();

// The popup closed: a flow popup that waited is shown now; one the canvas
// refuses is answered as dismissed, so its flow event ends.
void ShowPendingFlowPopup()
{
    if (!g_pending.description || ScreenPopup::IsOpen())
        return;
    PendingFlowPopup pending = std::move(g_pending);
    g_pending = PendingFlowPopup();
    g_flowAnswer = pending.answer;
    if (ScreenPopup::ShowPopup(pending.description->GetRoot(), AnswerFlow, pending.userData) == 0) {
        g_flowAnswer = nullptr;
        if (pending.answer)
            pending.answer("", 0);
    }
}

} // namespace

void GameScreens::RegisterAll()
{
    UICanvas::RegisterScreenClass("ScreenCredits", ClassOf<ScreenCredits>());
    UICanvas::RegisterScreenClass("ScreenCustomisation", ClassOf<ScreenCustomisation>());
    UICanvas::RegisterScreenClass("SubScreenInventory", ClassOf<SubScreenInventory>());
    UICanvas::RegisterScreenClass("ScreenHome", ClassOf<ScreenHome>());
    UICanvas::RegisterScreenClass("ScreenGeneratorCollect", ClassOf<ScreenGeneratorCollect>());
    UICanvas::RegisterScreenClass("ScreenPopup", ClassOf<ScreenPopup>());
    UICanvas::RegisterScreenClass("ScreenSettings", ClassOf<ScreenSettings>());
    UICanvas::RegisterScreenClass("ScreenLegal", ClassOf<ScreenLegal>());
    UICanvas::RegisterScreenClass("ScreenCutscene", ClassOf<ScreenCutscene>());
    UICanvas::RegisterScreenClass("ScreenPicture", ClassOf<ScreenPicture>());
    UICanvas::RegisterScreenClass("ScreenQuestPause", ClassOf<ScreenQuestPause>());
    UICanvas::RegisterScreenClass("ScreenQuestPopup", ClassOf<ScreenQuestPopup>());
    UICanvas::RegisterScreenClass("ScreenCoinShop", ClassOf<ScreenCoinShop>());
    UICanvas::RegisterScreenClass("ScreenPopupPromotion", ClassOf<ScreenPopupPromotion>());
    UICanvas::RegisterScreenClass("ScreenPopupPhoto", ClassOf<ScreenPopupPhoto>());
    UICanvas::RegisterScreenClass("ScreenLevelUp", ClassOf<ScreenLevelUp>());
    UICanvas::RegisterScreenClass("ScreenBeltProgress", ClassOf<ScreenBeltProgress>());
    UICanvas::RegisterScreenClass("ScreenMap", ClassOf<ScreenMap>());
    UICanvas::RegisterScreenClass("ScreenSleep", ClassOf<ScreenSleep>());
    UICanvas::RegisterScreenClass("SubScreenMainMenu", ClassOf<SubScreenMainMenu>());
    UICanvas::RegisterScreenClass("SubScreenCurrency", ClassOf<SubScreenCurrency>());
    UICanvas::RegisterScreenClass("SubScreenCamera", ClassOf<SubScreenCamera>());
    UICanvas::RegisterScreenClass("SubScreenHint", ClassOf<SubScreenHint>());
    UICanvas::RegisterScreenClass("SubScreenStarProgress", ClassOf<SubScreenStarProgress>());
    UICanvas::RegisterScreenClass("SubScreenXP", ClassOf<SubScreenXP>());
    UICanvas::RegisterScreenClass("SubScreenQuests", ClassOf<SubScreenQuests>());
    HudLink::Install(&kTable);
    ScreenPopup::SetClosedHook(ShowPendingFlowPopup);
}
