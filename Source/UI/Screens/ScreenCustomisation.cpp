#include "ScreenCustomisation.h"

#include "BackdropManager.h"
#include "GameFlags.h"

#include "internal/ScreenKit.h"

#include "TavKeyboard.h"

#include <cstring>
#include <new>

namespace {

using screenkit::Value;

ScreenCustomisation::Services g_services;
SubScreenMovieObject g_clip;
TavStringT g_name;
ScreenCustomisation::StoredUniform g_stored;

const char* CharacterName()
{
    const char* name = g_services.characterName ? g_services.characterName() : nullptr;
    return name ? name : "";
}

void CopyNameFromCharacter()
{
    const char* name = CharacterName();
    if (name != g_name.CStr())
        g_name = TavStringT(name);
}

void UpdateName()
{
    const Value args[] = {Value(g_name.CStr())};
    g_clip.Invoke("UpdateName", args);
}

void OnEditName(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    ScreenCustomisation::EditName();
}

void OnGetName(TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenCustomisation::GetName();
}

} // namespace

ScreenCustomisation* ScreenCustomisation::s_instance = nullptr;

void ScreenCustomisation::SetServices(const Services& services)
{
    g_services = services;
}

ScreenCustomisation::ScreenCustomisation() : ScreenInterface("scr_customisation")
{
}

ScreenCustomisation* ScreenCustomisation::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenCustomisation();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenCustomisation::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

void ScreenCustomisation::StoreUniform()
{
    if (g_services.wornUniform)
        g_stored = g_services.wornUniform();
}

void ScreenCustomisation::RestoreUniform()
{
    if (!SubScreenInventory::IsCustomising())
        return;
    if (g_services.requestOutfit)
        g_services.requestOutfit(g_stored.outfit);
    if (g_services.setColour) {
        g_services.setColour(SubScreenInventory::kSlotSuit, g_stored.colours[SubScreenInventory::kSlotSuit]);
        g_services.setColour(SubScreenInventory::kSlotBelt, g_stored.colours[SubScreenInventory::kSlotBelt]);
        g_services.setColour(SubScreenInventory::kSlotHeadband, g_stored.colours[SubScreenInventory::kSlotHeadband]);
    }
}

const ScreenCustomisation::StoredUniform& ScreenCustomisation::GetStoredUniform()
{
    return g_stored;
}

void ScreenCustomisation::EditName()
{
    CopyNameFromCharacter();
    const TavStringT placeholder("Name Tumbo");
    const TavStringT initial(g_name.CStr());
    TavKeyboard::Show(TavKeyboard::kTypeDefault, &g_name, kMaxNameLength, &placeholder, &initial, false);
}

Value ScreenCustomisation::GetName()
{
    CopyNameFromCharacter();
    return Value(g_name.CStr());
}

const TavStringT& ScreenCustomisation::GetNameBuffer()
{
    return g_name;
}

void ScreenCustomisation::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_clip.Set(SubScreen::TakeClip(event));
    static const char* const kNames[] = {"EditName", "GetName"};
    static const TavScaleformCallback kCallbacks[] = {OnEditName, OnGetName};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
    BackdropManager::SetVisible(false);
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    CopyNameFromCharacter();
    StoreUniform();
}

void ScreenCustomisation::Update(float)
{
    if (!IsShown())
        return;
    const int32_t result = TavKeyboard::Poll();
    if (result == TavKeyboard::kPollFinished) {
        if (!g_name.IsEmpty() && g_services.setName)
            g_services.setName(g_name.CStr());
        UpdateName();
    }
    if (result == TavKeyboard::kPollFinished || result == TavKeyboard::kPollRunning)
        UpdateName();
    if (result == TavKeyboard::kPollFinished || result == TavKeyboard::kPollRunning ||
        result == TavKeyboard::kPollNothing) {
        if (std::strcmp(g_name.CStr(), CharacterName()) != 0) {
            CopyNameFromCharacter();
            UpdateName();
        }
    }
}

void ScreenCustomisation::OnShow()
{
    if (g_services.abortActiveMinigame)
        g_services.abortActiveMinigame();
}

void ScreenCustomisation::OnHide()
{
    g_clip.Release();
    // An entry still running when the screen goes is abandoned: its text
    // must never rename the character later. Hiding ends the entry as
    // finished, so the finished state is collected (and dropped) here rather
    // than by the next opening's first update.
    TavKeyboard::Hide();
    TavKeyboard::Poll();
    CopyNameFromCharacter();
}
