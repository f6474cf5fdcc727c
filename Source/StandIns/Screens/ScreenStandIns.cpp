/*
 * Registers placeholder classes for canvas screens and sub-screens from one table, so the canvas
 * can create, destroy and look up each by class name. Every table row gets its own Create, Destroy
 * and Instance functions, tied together by the row's index into g_instances. When a screen's movie
 * loads, its code object gets an id and two callbacks, and the callbacks later read that id back
 * to know which screen they serve. A sub-screen only holds its movie clip from load until hide.
 */
#include "ScreenStandIns.h"

#include "ScreenInterface.h"
#include "SubScreen.h"
#include "UICanvas.h"

#include "StandInRecord.h"

#include "TavMemory.h"
#include "TavScaleform.h"

#include "platform/flashui/Movie.h"

#include <array>
#include <cstddef>
#include <new>
#include <string>

namespace {

// screenId alone decides which class Create makes: set gives a PlaceholderScreen, null gives a
// PlaceholderSubScreen, which then takes moviePath.
struct Row {
    const char* className;
    const char* screenId;   // a canvas screen, or null
    const char* moviePath;  // a sub-screen's movie, or null
};

// In the canvas's creation order.
constexpr std::array<Row, 2> kRows = {{
    {"ScreenCustomisation", "scr_customisation", nullptr},
    {"SubScreenInventory", nullptr, "Media/UI/Canvas/common/inventory.swf"},
}};

// Until a screen's own class answers its buttons, any button closes it.
void CloseOnButton(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                   const platform::flashui::Value& self, const platform::flashui::Value*, uint32_t)
{
    // The callback gets no screen object, so it finds the screen through the m_screenId that
    // OnMovieLoaded stored; without a string id the press does nothing.
    platform::flashui::Value id;
    if (self.GetMember("m_screenId", &id) && id.IsString())
        UICanvas::UnloadScreen(id.GetString().c_str());
}

// No data yet: the movie keeps what its description shows.
void NoData(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
            const platform::flashui::Value& self, const platform::flashui::Value*, uint32_t)
{
    platform::flashui::Value id;
    if (self.GetMember("m_screenId", &id) && id.IsString())
        standins::RecordF("GetData", "%s", id.GetString().c_str());
}

class PlaceholderScreen final : public ScreenInterface {
public:
    PlaceholderScreen(const Row& row) : ScreenInterface(row.screenId), m_row(row) {}
    void OnMovieLoaded(TavFlashManagerEvent& event) override
    {
        if (!event.movie || !event.clipPath || !event.movie->GetKitMovie())
            return;
        platform::flashui::Value codeobj;
        // The code object is looked up below the clip: a clip path of "root.scr" gives
        // "root.scr.codeobj".
        const std::string path = std::string(event.clipPath->CStr()) + ".codeobj";
        if (!event.movie->GetKitMovie()->GetVariable(path, &codeobj) || !codeobj.IsManaged())
            return;
        // The id goes in before the callbacks are registered, so neither can run without it.
        codeobj.SetMember("m_screenId", platform::flashui::Value(std::string(m_row.screenId)));
        TavScaleformMovie::RegisterFunction(event.movie, codeobj, "GetData", NoData);
        TavScaleformMovie::RegisterFunction(event.movie, codeobj, "ButtonClicked", CloseOnButton);
    }
    void OnShow() override { standins::Record((std::string(m_row.className) + "::OnShow").c_str()); }
    void OnHide() override { standins::Record((std::string(m_row.className) + "::OnHide").c_str()); }

private:
    // A reference is enough because kRows has static storage and outlives the screens.
    const Row& m_row;
};

class PlaceholderSubScreen final : public SubScreen {
public:
    PlaceholderSubScreen(const Row& row) : SubScreen(row.moviePath) {}
    void OnMovieLoaded(TavFlashManagerEvent& event) override { m_movieObject.Set(TakeClip(event)); }
    void OnHide() override { m_movieObject.Release(); }

private:
    SubScreenMovieObject m_movieObject;
};

std::array<TavFlashManagerListener*, kRows.size()> g_instances{};

template <size_t I>
void Create()
{
    static_assert(I < kRows.size());
    // A second Create keeps the existing instance, which would otherwise leak when the slot is
    // overwritten.
    if (g_instances[I])
        return;
    const Row& row = kRows[I];
    TavFlashManagerListener* object = nullptr;
    if (row.screenId)
        object = new (std::nothrow) PlaceholderScreen(row);
    else
        object = new (std::nothrow) PlaceholderSubScreen(row);
    // If the allocation fails the slot stays null, no listener is added, and a later Create can
    // try again.
    g_instances[I] = object;
    if (object)
        TavFlashManager::AddListener(object);
}

template <size_t I>
void Destroy()
{
    delete g_instances[I];
    // Clearing the slot lets Create build a new instance and makes a repeated Destroy harmless,
    // since deleting null does nothing.
    g_instances[I] = nullptr;
}

template <size_t I>
TavFlashManagerListener* Instance()
{
    return g_instances[I];
}

// The comma fold registers the rows in table order, each with functions made for its index: row 1
// gets Create<1>, Destroy<1> and Instance<1>.
template <size_t... I>
void RegisterRows(std::index_sequence<I...>)
{
    (UICanvas::RegisterScreenClass(kRows[I].className, UICanvas::ScreenClass{Create<I>, Destroy<I>, Instance<I>}),
     ...);
}

} // namespace

void ScreenStandIns::RegisterAll()
{
    RegisterRows(std::make_index_sequence<kRows.size()>{});
}
