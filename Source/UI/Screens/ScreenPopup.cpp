/*
 * Runs the general popup: one description is stored, handed to the movie and answered through a
 * callback. ShowPopup reads it from a dictionary node of the shape CreatePopupData writes, while
 * ShowPopupDirect takes it as arguments; both refuse while m_open is set. The movie then asks
 * GetData for the content, and the popup ends through ButtonClicked or HideMe, which clear m_open
 * and tell the closed listener. The coin and gem messages are built on the direct path and answer
 * through AnswerStock.
 */
#include "ScreenPopup.h"

#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_popup";

// A string member of the description, or empty.
void ReadString(const TavDictionaryEntry* node, const char* name, TavStringT& out)
{
    out.Clear();
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(node, name, 1);
    if (entry && entry->type == kTavDictionaryString)
        TavDictionaryEntry::GetString(entry, &out);
}

// A missing member or one of another type counts as false, so a description may leave out the
// flags it does not need.
bool ReadBool(const TavDictionaryEntry* node, const char* name)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(node, name, 1);
    return entry && entry->type == kTavDictionaryBool && entry->boolValue != 0;
}

// Accepts an integer or a float, as a number in the description may be stored as either. A missing
// member or another type gives 0.
int32_t ReadInt(const TavDictionaryEntry* node, const char* name)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(node, name, 1);
    if (!entry)
        return 0;
    if (entry->type == kTavDictionaryInt)
        return static_cast<int32_t>(entry->intValue);
    // Converting a float that does not fit the integer is undefined, so NaN, infinities and large
    // magnitudes give 0 instead. 2147483520 is the largest float below 2^31. In range the fraction
    // is cut off: 2.9 becomes 2 and -2.9 becomes -2.
    if (entry->type == kTavDictionaryFloat && std::isfinite(entry->floatValue) &&
        std::fabs(entry->floatValue) < 2147483520.0f)
        return static_cast<int32_t>(entry->floatValue);
    return 0;
}

// Replaces (or adds) a member of the object entry.
void Drop(TavDictionaryEntry* into, const char* name)
{
    // Repeats until the name is gone, so duplicates are removed too. Adding the new value is left
    // to the caller.
    while (TavDictionaryEntry* old = TavDictionaryEntry::GetEntry(into, name, 1))
        TavDictionaryEntry::Delete(old);
}

// Popup icons come with server data (offers, notices): only a relative path
// naming an existing file of the bundle's canvas folder is shown.
bool IsAcceptableIcon(const TavStringT& path)
{
    const std::string text = path.CStr();
    // An absolute path, a backslash anywhere or a colon, as in a drive letter or a URL scheme, is
    // turned down before the parts are looked at.
    if (text.empty() || text[0] == '/' || text[0] == '\\' || text.find(':') != std::string::npos ||
        text.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        // Walks the parts between slashes: "a/../b" gives "a", then "..", and is refused. A name
        // that merely contains dots, such as "a..b", passes, since whole parts are compared. The
        // last part ends the loop because no slash follows it.
        const size_t end = text.find('/', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part == ".")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The movie loads it beside the canvas.
    return TavFile::Exists(("Media/UI/Canvas/" + text).c_str()) == 1;
}

void OnGetData(ScreenPopup& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(kitMovie);
}

void OnButtonClicked(ScreenPopup& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    if (count < 1 || !args[0].IsNumeric())
        return;
    const double number = args[0].GetNumber();
    // The range test comes before the cast, which would be undefined for NaN or a huge number.
    // Such input becomes -1, which closes the popup without calling the callback.
    screen.ButtonClicked(std::isfinite(number) && std::fabs(number) < 2147483647.0 ? static_cast<int32_t>(number) : -1);
}

} // namespace

ScreenPopup::ScreenPopup(Stock* stock, ClosedListener* closed)
    : ScreenInterface(kScreenId), m_stock(stock), m_closed(closed), m_moviePath("Media/UI/Canvas/common/popup.swf")
{
}

// The popup's callbacks carry no popup: the answer reaches the canvas's one.
void ScreenPopup::AnswerStock(int32_t result, void*)
{
    // The popup is looked up when the answer comes, not remembered from when it was shown. With a
    // stock the answer goes there; without one, or with no popup found, a press of button 1 opens
    // the coin shop directly.
    ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
    if (popup && popup->m_stock)
        popup->m_stock->ShopAnswer(result);
    else if (result == 1)
        UICanvas::LoadScreen("scr_coinshop");
}

// One button plus the close button, with no icon or incentive. Returns 0 without showing anything
// when another popup is open.
int32_t ScreenPopup::ShowStock(const char* title, const char* body, const char* button)
{
    const std::vector<TavStringT> buttons = {TavStringT(button)};
    return ShowPopupDirect(TavStringT(title), TavStringT(body), &buttons, AnswerStock, true, TavStringT(), 0,
                           TavStringT(), false);
}

void ScreenPopup::Closed()
{
    if (m_closed)
        m_closed->PopupClosed();
}

int32_t ScreenPopup::ShowPopup(const TavDictionaryEntry* description, PopupResultCallback callback, void* userValue)
{
    // Checked before any member is written, so the open popup keeps its text and its callback. The
    // refused caller learns of it only from the 0; its callback is not called.
    if (m_open)
        return 0;
    m_callback = callback;
    m_userValue = userValue;
    ReadString(description, "title", m_title);
    ReadString(description, "body", m_body);
    ReadString(description, "instruction", m_instruction);
    m_showCloseButton = ReadBool(description, "closeButton");
    m_buttons.clear();
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(description, "buttons", 1);
    if (list && list->type == kTavDictionaryArray) {
        for (auto* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e; e = TavDictionaryEntry::GetNext(e)) {
            TavStringT label;
            if (e->type == kTavDictionaryString)
                TavDictionaryEntry::GetString(e, &label);
            // An entry that is no string still adds an empty label, which keeps the positions:
            // "A", 5, "B" gives "A", "", "B".
            m_buttons.push_back(label);
        }
    }
    ReadString(description, "iconPath", m_iconPath);
    ReadString(description, "incentiveCurrency", m_incentiveCurrency);
    m_incentiveValue = ReadInt(description, "incentiveValue");
    m_darkBackground = ReadBool(description, "darkbg");
    // Open only once the canvas took the load: a refused load must not keep
    // every later popup out.
    m_open = UICanvas::LoadScreen(kScreenId);
    return m_open ? 1 : 0;
}

int32_t ScreenPopup::ShowPopupDirect(const TavStringT& title, const TavStringT& body,
                                     const std::vector<TavStringT>* buttons, PopupResultCallback callback,
                                     bool showCloseButton, const TavStringT& iconPath, int32_t incentiveValue,
                                     const TavStringT& incentiveCurrency, bool darkBackground)
{
    if (m_open)
        return 0;
    m_title.AssignCString(title.CStr());
    m_body.AssignCString(body.CStr());
    // This path has no instruction argument, so the text of an earlier popup has to be cleared or
    // it would appear again.
    m_instruction.Clear();
    m_buttons.clear();
    if (buttons)
        for (const TavStringT& label : *buttons)
            m_buttons.emplace_back(label.CStr());
    m_callback = callback;
    // AnswerStock and other callbacks given here receive null as their user value; a caller that
    // needs its own pointer back must use ShowPopup.
    m_userValue = nullptr;
    m_showCloseButton = showCloseButton;
    m_incentiveValue = incentiveValue;
    m_incentiveCurrency.AssignCString(incentiveCurrency.CStr());
    m_iconPath.AssignCString(iconPath.CStr());
    m_darkBackground = darkBackground;
    m_open = UICanvas::LoadScreen(kScreenId);
    return m_open ? 1 : 0;
}

void ScreenPopup::CreatePopupData(TavDictionary& dictionary, TavDictionaryEntry* into, const char* title,
                                  const char* body, const char* const* buttons, int32_t buttonCount, bool closeButton,
                                  const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency,
                                  const char* instruction, bool darkBackground)
{
    // A null target means the root of the dictionary, so a popup can be a whole document or a part
    // of one.
    if (!into)
        into = dictionary.GetRoot();
    // The old members go first, so that writing into a used object leaves one entry for each name.
    // The names must stay the same as those ShowPopup reads.
    for (const char* name : {"title", "body", "closeButton", "iconPath", "incentiveCurrency", "incentiveValue",
                             "darkbg", "instruction", "buttons"})
        Drop(into, name);
    dictionary.AddStringUtf8(into, "title", title ? title : "");
    dictionary.AddStringUtf8(into, "body", body ? body : "");
    dictionary.AddBool(into, "closeButton", closeButton);
    dictionary.AddStringUtf8(into, "iconPath", iconPath ? iconPath : "");
    dictionary.AddStringUtf8(into, "incentiveCurrency", incentiveCurrency ? incentiveCurrency : "");
    dictionary.AddInt(into, "incentiveValue", incentiveValue);
    dictionary.AddBool(into, "darkbg", darkBackground);
    dictionary.AddStringUtf8(into, "instruction", instruction ? instruction : "");
    TavDictionaryEntry* list = dictionary.AddArray(into, "buttons");
    // A null buttons pointer leaves the array empty whatever the count says, and a null label is
    // written as an empty string.
    for (int32_t i = 0; buttons && i < buttonCount; ++i)
        dictionary.AddStringUtf8(list, nullptr, buttons[i] ? buttons[i] : "");
}

// Closes the popup from the program's side. The clip is told first, then the callback gets 0 as
// its answer, then the listener hears of the close. A popup that is not open is left alone, so the
// callback is not answered twice.
void ScreenPopup::HideMe()
{
    if (!m_open)
        return;
    if (!m_movieValue.IsUndefined())
        m_movieValue.Invoke("HideMe");
    // Cleared before the callback, so a HideMe called from inside it returns at once instead of
    // answering again.
    m_open = false;
    if (m_callback)
        m_callback(0, m_userValue);
    Closed();
}

Value ScreenPopup::GetData(platform::flashui::Movie* movie)
{
    if (!m_open || !movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    // Members are set only for what the description holds, and the movie sees the rest as absent.
    // Labels "A", "B", "C" give "A" and "C"; a single label sets no second button.
    if (!m_buttons.empty())
        data.SetMember("pButton1Text", Value(std::string(m_buttons.front().CStr())));
    // With three or more labels the last one is the second button.
    if (m_buttons.size() >= 2)
        data.SetMember("pButton2Text", Value(std::string(m_buttons.back().CStr())));
    if (!m_title.IsEmpty())
        data.SetMember("pTitle", Value(std::string(m_title.CStr())));
    if (!m_body.IsEmpty())
        data.SetMember("pText", Value(std::string(m_body.CStr())));
    if (!m_instruction.IsEmpty())
        data.SetMember("pInstructions", Value(std::string(m_instruction.CStr())));
    data.SetMember("pShowCloseButton", Value(m_showCloseButton));
    // The currency decides whether there is an incentive at all: a value without a currency is not
    // passed on, while a currency with value 0 is.
    if (!m_incentiveCurrency.IsEmpty()) {
        data.SetMember("pIncentive", Value(m_incentiveValue));
        data.SetMember("pIncentiveCurrency", Value(std::string(m_incentiveCurrency.CStr())));
    }
    if (!m_iconPath.IsEmpty()) {
        if (IsAcceptableIcon(m_iconPath))
            data.SetMember("pImage", Value(std::string(m_iconPath.CStr())));
        else
            TavDebug::Printf("ScreenPopup: icon \"%s\" is not an image of the UI folders; shown without it\n",
                             m_iconPath.CStr());
    }
    if (m_darkBackground)
        data.SetMember("pNoFrame", Value(true));
    return data;
}

void ScreenPopup::ButtonClicked(int32_t result)
{
    // A press after the popup closed (HideMe already answered) is stale.
    if (!m_open)
        return;
    // Results 0 to 2 reach the callback; others just close the popup. The callback runs while
    // m_open is still set, so a ShowPopup or ShowPopupDirect on this popup from inside it is
    // refused.
    if (m_callback && result >= 0 && result <= 2)
        m_callback(result, m_userValue);
    UICanvas::UnloadScreen(kScreenId);
    m_open = false;
    Closed();
}

int32_t ScreenPopup::ShowNoCoinsPopup()
{
    ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
    if (!popup)
        return 0;
    // The uniform is restored before the message is shown, and this happens even if ShowStock then
    // refuses because another popup is open.
    if (popup->m_stock)
        popup->m_stock->RestoreUniform();
    return popup->ShowStock("TXT_NOCOINS_POPUP_TITLE", "TXT_NOCOINS_POPUP_MESSAGE", "TXT_NOCOINS_POPUP_BUTTON");
}

int32_t ScreenPopup::ShowNoGemsPopup(bool queued)
{
    ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
    if (!popup)
        return 0;
    if (popup->m_stock)
        popup->m_stock->RestoreUniform();
    // The queued message goes to the stock under a fixed id and does not pass through ShowStock,
    // so an open popup does not refuse it here.
    if (queued) {
        if (popup->m_stock)
            popup->m_stock->QueueUnique("popup_getmoregems", "TXT_NOGEMS_POPUP_TITLE", "TXT_NOGEMS_POPUP_MESSAGE",
                                        "TXT_NOGEMS_POPUP_BUTTON");
        return 1;
    }
    return popup->ShowStock("TXT_NOGEMS_POPUP_TITLE", "TXT_NOGEMS_POPUP_MESSAGE", "TXT_NOGEMS_POPUP_BUTTON");
}

void ScreenPopup::OnMovieLoaded(TavFlashManagerEvent& event)
{
    // HideMe calls into this clip, so it has to be kept from the load until the screen hides.
    m_movieValue = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenPopup::OnHide()
{
    // Lets the clip go with its movie; a HideMe after this finds it undefined and skips the call
    // into it.
    m_movieValue = Value();
}
