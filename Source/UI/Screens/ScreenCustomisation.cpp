/*
 * Binds the customisation movie to the character's name and uniform: movie callbacks type into the
 * keyboard entry's text field, and Update turns a finished entry into a rename. The clip, the name
 * buffer and the stored uniform live at file scope, so the static functions and the callbacks work
 * on the same copies. The buffer is both the name shown at rest and the target of the keyboard
 * entry, so it is copied from the character again on load, before an edit, on hide, and when
 * Update finds the two differ. OnMovieLoaded comes first, since it takes the clip and registers
 * the callbacks.
 */
#include "ScreenCustomisation.h"

#include "BackdropManager.h"
#include "GameFlags.h"
#include "UICanvas.h"

#include "internal/ScreenKit.h"

#include "TavKeyboard.h"
#include "TavScaleform.h"
#include "TextInput.h"

#include <cstring>

namespace {

using screenkit::Value;

SubScreenMovieObject g_clip;
TavStringT g_name;
ScreenCustomisation::StoredUniform g_stored;

// Turns both a missing game and a null name into an empty string, so that the strcmp in Update
// gets a valid pointer.
const char* CharacterName(const ScreenCustomisation::Game* game)
{
    const char* name = game ? game->CharacterName() : nullptr;
    return name ? name : "";
}

void CopyNameFromCharacter(const ScreenCustomisation::Game* game)
{
    const char* name = CharacterName(game);
    // Compares addresses, not text: it only skips copying g_name's own buffer onto itself. Equal
    // text at another address is still copied.
    if (name != g_name.CStr())
        g_name = TavStringT(name);
}

void ShowName(const char* text)
{
    const Value args[] = {Value(text)};
    g_clip.Invoke("UpdateName", args);
}

void UpdateName()
{
    ShowName(g_name.CStr());
}

void OnEditName(ScreenCustomisation&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                uint32_t)
{
    ScreenCustomisation::EditName();
}

void OnGetName(ScreenCustomisation&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&,
               const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenCustomisation::GetName();
}

// The on-screen keys: what they type goes to the running entry's field, as a
// device keyboard's would; with no entry running they do nothing.
platform::shell::TextField* RunningField()
{
    return TavKeyboard::IsRunning() ? TavKeyboard::GetTextField() : nullptr;
}

void OnNameKey(ScreenCustomisation&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
               const Value* args, uint32_t count)
{
    platform::shell::TextField* field = RunningField();
    // The count is tested before args[0] is read. A call without arguments, or with no entry
    // running, leaves the shown name alone.
    if (!field || count < 1)
        return;
    TavStringT text;
    TavScaleform::GetStringFromValue(text, args[0]);
    if (!text.IsEmpty())
        field->Type(text.CStr());
    // The name line shows what is typed so far; the entry's result (and the
    // character's name) changes only when it finishes.
    ShowName(field->text.c_str());
}

void OnNameDelete(ScreenCustomisation&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                  const Value*, uint32_t)
{
    if (platform::shell::TextField* field = RunningField()) {
        field->DeleteBackward();
        ShowName(field->text.c_str());
    }
}

void OnNameDone(ScreenCustomisation&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                uint32_t)
{
    // Only presses return on the field; the rename happens in Update, once the poll reports the
    // entry as finished.
    if (platform::shell::TextField* field = RunningField())
        field->PressReturn();
}

} // namespace

ScreenCustomisation::ScreenCustomisation(Game* game) : ScreenInterface("scr_customisation"), m_game(game)
{
}

ScreenCustomisation::Game* ScreenCustomisation::CanvasGame()
{
    // Looked up at each call, so the static functions follow the screen the canvas has now rather
    // than a kept pointer.
    const ScreenCustomisation* screen = UICanvas::FindScreen<ScreenCustomisation>();
    return screen ? screen->m_game : nullptr;
}

void ScreenCustomisation::StoreUniform()
{
    // Without a game the earlier copy is kept, not reset.
    if (Game* game = CanvasGame())
        g_stored = game->WornUniform();
}

void ScreenCustomisation::RestoreUniform()
{
    if (!SubScreenInventory::IsCustomising())
        return;
    if (Game* game = CanvasGame()) {
        // Outfit and colours go back together, as WornUniform delivered them.
        game->RequestOutfit(g_stored.outfit);
        game->SetColour(SubScreenInventory::kSlotSuit, g_stored.colours[SubScreenInventory::kSlotSuit]);
        game->SetColour(SubScreenInventory::kSlotBelt, g_stored.colours[SubScreenInventory::kSlotBelt]);
        game->SetColour(SubScreenInventory::kSlotHeadband, g_stored.colours[SubScreenInventory::kSlotHeadband]);
    }
}

const ScreenCustomisation::StoredUniform& ScreenCustomisation::GetStoredUniform()
{
    return g_stored;
}

void ScreenCustomisation::EditName()
{
    // Refreshes the buffer first, so the entry starts from the character's current name and not
    // from a leftover. The starting text is then a separate copy, because g_name itself is handed
    // over as the entry's target.
    CopyNameFromCharacter(CanvasGame());
    const TavStringT placeholder("Name Tumbo");
    const TavStringT initial(g_name.CStr());
    TavKeyboard::Show(TavKeyboard::kTypeDefault, &g_name, kMaxNameLength, &placeholder, &initial, false);
}

Value ScreenCustomisation::GetName()
{
    CopyNameFromCharacter(CanvasGame());
    return Value(g_name.CStr());
}

const TavStringT& ScreenCustomisation::GetNameBuffer()
{
    return g_name;
}

void ScreenCustomisation::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_clip.Set(SubScreen::TakeClip(event));
    // Names and callbacks pair up by index, so both lists must keep the same order.
    static const char* const kNames[] = {"EditName", "GetName", "NameKey", "NameDelete", "NameDone"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnEditName>, screenkit::Bound<OnGetName>, screenkit::Bound<OnNameKey>,
        screenkit::Bound<OnNameDelete>, screenkit::Bound<OnNameDone>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
    BackdropManager::SetVisible(false);
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    CopyNameFromCharacter(m_game);
    if (m_game)
        g_stored = m_game->WornUniform();
}

void ScreenCustomisation::Update(float)
{
    if (!IsShown())
        return;
    // Polled once per update and kept, because the poll that reports an entry as finished also
    // collects that state; a second poll could miss it.
    const int32_t result = TavKeyboard::Poll();
    if (result == TavKeyboard::kPollFinished) {
        // An empty entry never renames the character.
        if (!g_name.IsEmpty() && m_game)
            m_game->SetName(g_name.CStr());
        UpdateName();
    }
    if (result == TavKeyboard::kPollRunning) {
        // While the entry runs, the line shows what is typed so far.
        if (const platform::shell::TextField* field = RunningField())
            ShowName(field->text.c_str());
        else
            UpdateName();
    } else if (result == TavKeyboard::kPollFinished) {
        UpdateName();
        g_clip.Invoke("NameEntryEnded");
    }
    if (result == TavKeyboard::kPollFinished || result == TavKeyboard::kPollRunning ||
        result == TavKeyboard::kPollNothing) {
        // Brings the line back to the character's name when the two differ. With a character
        // called "Bo" and an entry finished empty, SetName was skipped, "" differs from "Bo", and
        // the line shows "Bo" again.
        if (std::strcmp(g_name.CStr(), CharacterName(m_game)) != 0) {
            CopyNameFromCharacter(m_game);
            UpdateName();
        }
    }
}

void ScreenCustomisation::OnShow()
{
    if (m_game)
        m_game->AbortActiveMinigame();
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
    // Comes after the poll, so that anything the ended entry left in the buffer is overwritten
    // with the character's own name.
    CopyNameFromCharacter(m_game);
}
