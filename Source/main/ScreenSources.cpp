#include "ScreenSources.h"

#include "GameBoot.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameScreens.h"
#include "ProfileSync.h"
#include "Resource/ResourceGenerator.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenPopup.h"
#include "ScreenSettings.h"
#include "ShopScreenSources.h"
#include "SubScreenCamera.h"
#include "SubScreenCurrency.h"
#include "UICanvas.h"

#include <thread>

namespace {

const char* CurrentEventName()
{
    return FlowManager::GetCurrentEventName();
}

void PushPhotoEvent()
{
    if (FlowEvent* photo = FlowEvents::CreatePhotoEvent())
        FlowManager::PushEvent(photo);
}

bool IsMainThread()
{
    return std::this_thread::get_id() == GameManager::GetMainThread();
}

bool FindResource(int32_t group, const char* name, ScreenGeneratorCollect::Resource* out)
{
    const GeneratedResource* record = ResourceGenerator::FindResource(group, name);
    if (!record)
        return false;
    out->remainingSeconds = GeneratedResource::GetTimeRemaining(*record);
    out->ready = record->ready;
    out->hasPending = record->ready && record->amount > 0;
    out->pendingAmount = record->amount;
    return true;
}

void Collect(const char* name)
{
    if (GeneratedResource* record = ResourceGenerator::FindResource(0, name))
        GeneratedResource::Collect(*record);
}

void RequestSave()
{
    ProfileSync::RequestSave();
}

// The stock popups' answer from the flow queue reaches the shop handler.
void AnswerStockPopup(const char*, int32_t value)
{
    if (value == 1)
        UICanvas::LoadScreen("scr_coinshop");
}

void QueueUnique(const char* name, const char* title, const char* body, const char* button)
{
    const char* const buttons[] = {button};
    FlowManager::QueuePopupUnique(name, title, body, buttons, 1, AnswerStockPopup, nullptr, true, "", 0, "", "",
                                  false);
}

} // namespace

void ScreenSources::Install()
{
    GameScreens::RegisterAll();
    SubScreenCurrency::SetBalanceQueries(CurrencyManager::GetCoins, CurrencyManager::GetGems);
    SubScreenCamera::Flow flow;
    flow.currentEventName = CurrentEventName;
    flow.pushPhotoEvent = PushPhotoEvent;
    SubScreenCamera::SetFlow(flow);
    ScreenGeneratorCollect::Sources sources;
    sources.isMainThread = IsMainThread;
    sources.ownsItem = ResourceGenerator::PlayerOwnsItem;
    sources.findResource = FindResource;
    sources.coinValue = ResourceGenerator::GetCoinValue;
    sources.collect = Collect;
    sources.requestSave = RequestSave;
    sources.isLowEndDevice = GameBoot::IsLowEndDevice;
    ScreenGeneratorCollect::SetSources(sources);
    ScreenPopup::StockHooks stock;
    stock.queueUnique = QueueUnique;
    ScreenPopup::SetStockHooks(stock);
    ScreenSettings::Services services;
    services.profileSyncActive = ProfileSync::IsActive;
    ScreenSettings::SetServices(services);
    ShopScreenSources::Install();
}
