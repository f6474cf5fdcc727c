/*
 * Connects the game's screens to the managers below them through small adapters, each implementing
 * an interface that a screen declares and forwarding its calls. The adapters defined here hold no
 * data of their own, so each answer is read from the managers at the moment a screen asks.
 * ScreenLinks owns them all in one composition part, and Install fills a table of raw pointers to
 * them before it registers the screens. That part must therefore stay alive for as long as a
 * screen or the canvas can call back.
 */
#include "ScreenSources.h"
#include "GameConsumablesWiring.h"

#include "GameBoot.h"
#include "GameSettingsServices.h"
#include "GameTumboWiring.h"
#include "GameWebPages.h"

#include "Audio/NamedSounds.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameScreens.h"
#include "InventoryScreenSources.h"
#include "Balloon/Balloon.h"
#include "DynamicObject/DynamicObject.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileSync.h"
#include "QuestScreenLink.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"
#include "Resource/ResourceGenerator.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenHome.h"
#include "ScreenLegal.h"
#include "ScreenCustomisation.h"
#include "ScreenPopup.h"
#include "ScreenQuestPause.h"
#include "ScreenSettings.h"
#include "ShopScreenSources.h"
#include "SocialNetworkingManager.h"
#include "SubScreenCamera.h"
#include "ShoppingInventory.h"
#include "SubScreenCurrency.h"
#include "SubScreenInventory.h"
#include "SubScreenXP.h"
#include "PlayerSource.h"
#include "Tutorial/TutorialManager.h"
#include "Timer/TimerManager.h"
#include "UICanvas.h"

#include "TavDevice.h"
#include "TavHTMLViewer.h"

#include <cstring>
#include <thread>

namespace {

// Compares the calling thread's id with the one GameManager holds. The collect panel and the
// experience bar both answer from it.
bool IsMainThread()
{
    return std::this_thread::get_id() == GameManager::GetMainThread();
}

// The collect panel's resource generators, profile and device.
class CollectPanelSources final : public ScreenGeneratorCollect::Sources {
public:
    // The leading :: is needed: without it the name would find this method first, and it would
    // call itself without end.
    bool IsMainThread() const override { return ::IsMainThread(); }
    bool OwnsItem(const char* name) const override { return ResourceGenerator::PlayerOwnsItem(name); }
    // Gives false and leaves out untouched when there is no such record, so a caller must test the
    // result before reading out.
    bool FindResource(int32_t group, const char* name, ScreenGeneratorCollect::Resource* out) const override
    {
        const GeneratedResource* record = ResourceGenerator::FindResource(group, name);
        if (!record)
            return false;
        out->remainingSeconds = GeneratedResource::GetTimeRemaining(*record);
        out->ready = record->ready;
        // Pending needs both a finished record and a positive amount. With ready false and amount
        // 5, hasPending is false while pendingAmount is still 5, so the amount alone doesn't tell
        // that something can be collected.
        out->hasPending = record->ready && record->amount > 0;
        out->pendingAmount = record->amount;
        return true;
    }
    int32_t CoinValue(const char* name) const override { return ResourceGenerator::GetCoinValue(name); }
    void Collect(const char* name) override
    {
        // Looks in group 0, where FindResource takes the group from its caller. A name without a
        // record there is silently ignored.
        if (GeneratedResource* record = ResourceGenerator::FindResource(0, name))
            GeneratedResource::Collect(*record);
    }
    void RequestSave() override { ProfileSync::RequestSave(); }
    bool IsLowEndDevice() const override { return GameBoot::IsLowEndDevice(); }
};

// What the screens' tutorial answers read: the tutorial manager and the flow.
template <typename State>
class WithTutorialState : public State {
public:
    bool TutorialRunning() const override { return TutorialManager::IsRunning(); }
    int32_t CountFlowEvents(const char* name) const override { return FlowManager::CountEventsNamed(name); }
};

// The balances and the first-run tutorial, which keeps them hidden until its
// steps show them.
class CurrencyGame final : public WithTutorialState<SubScreenCurrency::Game> {
public:
    int32_t Coins() const override { return CurrencyManager::GetCoins(); }
    int32_t Gems() const override { return CurrencyManager::GetGems(); }
    bool Hidden() const override { return TutorialManager::HudFlags().currencyHidden; }
};

// The stock popups' outfit, answers and queue.
class StockPopups final : public ScreenPopup::Stock {
public:
    void RestoreUniform() override { ScreenCustomisation::RestoreUniform(); }
    // "Get more": from the queued popup the coin shop comes as a flow event
    // of its own, shown directly it opens at once.
    void ShopAnswer(int32_t result) override
    {
        // Any answer other than 1 leaves the shop closed.
        if (result != 1)
            return;
        const char* current = FlowManager::GetCurrentEventName();
        // The null test has to come first, as strcmp can't take a null pointer. With
        // "popup_getmoregems" current, the shop is pushed as an event; with another name, or none,
        // control falls through to the direct load below.
        if (current && std::strcmp(current, "popup_getmoregems") == 0) {
            if (FlowEvent* shop = FlowEvents::CreateGoToCoinShopEvent(0))
                FlowManager::PushEvent(shop);
            // Returns even when no event could be made, so the queued case never loads the screen
            // directly as well.
            return;
        }
        UICanvas::LoadScreen("scr_coinshop");
    }
    void QueueUnique(const char* name, const char* title, const char* body, const char* button) override
    {
        const char* const buttons[] = {button};
        // Passes this as the context that Answer casts back, so the object must outlive the queued
        // popup. The player's answer then takes the same path as one from a popup shown directly.
        FlowManager::QueuePopupUnique(name, title, body, buttons, 1, Answer, this, true, "", 0, "", "", false);
    }

private:
    // Static so that it fits a plain function pointer; the object comes back through self, which
    // must be the StockPopups given to the queue.
    static void Answer(const char*, int32_t value, void* self) { static_cast<StockPopups*>(self)->ShopAnswer(value); }
};

// The camera button's flow: the current event, the photo event and the
// tutorial's pause-and-camera flag, which keeps the button hidden.
class CameraFlow final : public WithTutorialState<SubScreenCamera::Flow> {
public:
    const char* CurrentEventName() const override { return FlowManager::GetCurrentEventName(); }
    void PushPhotoEvent() override
    {
        if (FlowEvent* photo = FlowEvents::CreatePhotoEvent())
            FlowManager::PushEvent(photo);
    }
    bool CameraHidden() const override { return TutorialManager::HudFlags().pauseHidden; }
};

// The legal screen's pages in the in-app web view.
class LegalWebPages final : public ScreenLegal::WebPages {
public:
    void Open(const char* address) override { GameWebPages::Open(address); }
};

// The active term's texts the quest screens show ("" without a term).
const char* TermText(const TavStringT QuestTerm::*member)
{
    const QuestTerm* term = QuestManager::Exists() ? QuestManager::GetCurrentTerm() : nullptr;
    return term ? (term->*member).CStr() : "";
}

// The pause between terms as the quest manager keeps it.
class QuestPauseLine final : public ScreenQuestPause::QuestLine {
public:
    float PauseTime() const override
    {
        // Without a quest manager the pause reads as 0 seconds, and a time set below is dropped.
        return QuestManager::Exists() ? QuestManager::GetRemainingPauseTime() : 0.0f;
    }
    void SetPauseTime(float seconds) override
    {
        if (QuestManager::Exists())
            QuestManager::SetRemainingPauseTime(seconds);
    }
    const char* TermName() const override
    {
        // Repeats the lookup of TermText because the name comes from a method, which a pointer to
        // a data member can't reach.
        const QuestTerm* term = QuestManager::Exists() ? QuestManager::GetCurrentTerm() : nullptr;
        return term ? term->GetName().CStr() : "";
    }
    const char* PauseCharacter() const override { return TermText(&QuestTerm::pauseCharacter); }
    const char* PauseMessage() const override { return TermText(&QuestTerm::pauseMessage); }
    int32_t GemCostForWait(int32_t seconds) const override { return TimerManager::GetGemCostForWait(seconds); }
    int32_t Gems() const override { return CurrencyManager::GetGems(); }
    void SpendGems(int32_t amount) override { CurrencyManager::SpendGems(amount); }
};

// The character's effect names by effect type (2 to 8), as its consumable
// effects are asked for their time left.
const char* EffectName(int32_t effect)
{
    static const char* const kNames[] = {"Bumblo", "Unconscious", "Freeze", "Dizzy", "Antigravity", "Angry",
                                         "TumboJuice"};
    // Type 2 maps to index 0, "Bumblo", and type 8 to index 6, "TumboJuice"; others give null,
    // which TimeLeft turns into 0 seconds. The table's order, this range and the loop in EffectOf
    // must change together.
    return effect >= 2 && effect <= 8 ? kNames[effect - 2] : nullptr;
}

// The experience bar's consumables, player, shop and minigame.
class ExperienceBarGame final : public WithTutorialState<SubScreenXP::Game> {
public:
    // A consumable's effect is the one the crafting data names it for.
    int32_t EffectOf(const char* name) const override
    {
        // Tries the types in rising order, so the lowest one wins if two share a consumable. Types
        // without a consumable are skipped, and a null or unmatched name ends in kEffectNone.
        for (int32_t effect = 2; effect <= 8; ++effect) {
            const Consumable* consumable = CraftingManager::GetConsumableByEffect(effect);
            if (consumable && name && std::strcmp(consumable->GetName().CStr(), name) == 0)
                return effect;
        }
        return SubScreenXP::kEffectNone;
    }
    const char* ConsumableByEffect(int32_t effect) const override
    {
        const Consumable* consumable = CraftingManager::GetConsumableByEffect(effect);
        return consumable ? consumable->GetName().CStr() : nullptr;
    }
    float TimeLeft(int32_t effect) const override
    {
        const char* name = EffectName(effect);
        return name ? GameTumboWiring::Player().GetConsumableEffectTime(name) : 0.0f;
    }
    void EndEffect(int32_t effect, int32_t announce, int32_t restore, int32_t replaced) override
    {
        GameConsumablesWiring::EndEffect(effect, announce, restore, replaced);
    }
    bool PlayerExists() const override
    {
        // The position is scratch space: the answer is whether GetPosition succeeds.
        float position[3];
        return GameTumboWiring::Player().GetPosition(position);
    }
    bool ShopXpYield(const char* name, int32_t* outXp) const override
    {
        // outXp is written only when the shop has the item; on false it keeps the caller's value.
        const ShoppingItem* item = ShoppingInventory::GetItem(name);
        if (item)
            *outXp = static_cast<int32_t>(item->xpcap);
        return item != nullptr;
    }
    const char* ActiveMinigameItemId() const override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->GetItemShopName() : nullptr;
    }
    void AbortActiveMinigame() override { MinigameManager::AbortActiveMinigame(); }
    void SetRandomDelayForFactoryType(const char* factoryType) override
    {
        InventoryScreenSources::SetRandomDelayForFactoryType(factoryType);
    }
    bool Hidden() const override { return TutorialManager::HudFlags().xpBarHidden; }
    bool IsMainThread() const override { return ::IsMainThread(); }
    void PlayAudio(const char* event) override { NamedSounds::Play(event); }
};

// Each time the play view shows again it brings back the inventory's panels
// of a placement or of balloon mode, and the ice rink's notice.
class HomePanels final : public ScreenHome::Panels {
public:
    bool PlacementActive() const override { return ObjectPlacementManager::HasSelected(); }
    void OpenPlaceMode() override { SubScreenInventory::OpenPlaceMode(nullptr); }
    int32_t InteractionMode() const override { return Balloon::GetMode(); }
    void InteractiveOpen() override { SubScreenInventory::InteractiveOpen(); }
    int32_t CountByFactoryType(const char* type) const override { return DynamicObject::CountByFactoryType(type); }
    void ShowDamage(const char* name, float start, float value, bool hasClose, bool hasProgressBar) override
    {
        // The notice asked for by the play view is shown by the experience bar's screen, so the
        // two are linked here.
        SubScreenXP::ShowDamage(name, start, value, hasClose, hasProgressBar);
    }
};

// What the UI canvas reports to its movie of the game: the device, the
// social networks, the training bar and the currency.
class ProgramCanvasGame final : public UICanvas::Game {
public:
    bool IsLowEndDevice() override { return GameBoot::IsLowEndDevice(); }
    bool IsSocialAvailable() override
    {
        return SocialNetworkingManager::IsFacebookAvailable() || SocialNetworkingManager::IsTwitterAvailable();
    }
    void ResetMinigameProgress() override { MinigameManager::ResetShownProgress(); }
    int32_t GetCoins() override { return CurrencyManager::GetCoins(); }
    int32_t GetGems() override { return CurrencyManager::GetGems(); }
};

// The screens' links to the game above them, for the program's run.
struct ScreenLinks final : public CompositionPart {
    explicit ScreenLinks(NotificationManager& notifications) : quests(notifications), settings(notifications) {}

    QuestScreenLink quests;
    QuestPauseLine questPause;
    ExperienceBarGame experienceBar;
    GameSettingsServices settings;
    CollectPanelSources collectPanel;
    HomePanels home;
    StockPopups stockPopups;
    CameraFlow camera;
    CurrencyGame currency;
    LegalWebPages legalPages;
    ProgramCanvasGame canvas;
    CompositionPartPtr shop;
    CompositionPartPtr inventory;
    GameScreens::Screens screens;
};

} // namespace

// Makes the links on the first call and reuses them later, when notifications is no longer read
// and the same pointers are set again.
void ScreenSources::Install(CompositionPartPtr& slot, NotificationManager& notifications)
{
    if (!slot)
        slot = std::make_unique<ScreenLinks>(notifications);
    // The cast is unchecked, so the slot must hold nothing but a ScreenLinks.
    ScreenLinks& links = static_cast<ScreenLinks&>(*slot);
    GameScreens::Services& services = links.screens.GetServices();
    services.webPages = &links.legalPages;
    services.homePanels = &links.home;
    services.collectPanel = &links.collectPanel;
    services.camera = &links.camera;
    services.popupStock = &links.stockPopups;
    services.settings = &links.settings;
    services.questPause = &links.questPause;
    // The customisation screen's game lives in the inventory part, so links.inventory must be kept
    // as long as this pointer is in use.
    services.customisation = &InventoryScreenSources::Install(links.inventory);
    services.currency = &links.currency;
    services.experienceBar = &links.experienceBar;
    services.questsPanel = &links.quests;
    // Comes after all the services are set, so registration finds the table complete. The shop's
    // sources are installed as part of this call.
    GameScreens::RegisterAll(links.screens, ShopScreenSources::Install(links.shop));
    UICanvas::SetGame(&links.canvas);
}
