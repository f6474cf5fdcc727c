/*
 * Draws the path finder's mesh edges and the navigator's current path over the world while g_shown
 * is set, which ShowNavigation or the command address changes. DrawNavigation projects both
 * through the active view and draws them with DrawClipLines, so they share the bones' shader.
 */
#include "DebugNavigation.h"

#include "DebugBones.h"
#include "DebugView.h"

#include "CharacterNavigator.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "Pathfinder.h"

#include "TavAppCallback.h"

#include <cstring>
#include <span>

namespace debugoverlay {

namespace {

bool g_shown = false;
uint32_t g_meshLines = 0;
uint32_t g_pathLines = 0;
// The mesh's edges in the world (six floats a line) and every line's ends
// in clip space (eight floats a line), kept so that drawing allocates
// nothing.
float g_world[kMaxNavMeshLines * 6];
float g_clip[kMaxNavMeshLines * 8];

void OnOpenURL(int32_t, const TavAppCallbackData* data)
{
    if (data && data->text && std::strcmp(data->text, kNavigationLinesURL) == 0)
        ShowNavigation(!g_shown);
}

} // namespace

void InstallNavigationView()
{
    // Removing first keeps a single registration; a second one would flip the flag twice for each
    // address opened.
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenURL);
    TavAppCallback::Add(kTavAppEventOpenUrl, &OnOpenURL, 2);
}

void StopNavigationView()
{
    TavAppCallback::Remove(kTavAppEventOpenUrl, &OnOpenURL);
    g_shown = false;
    g_meshLines = 0;
    g_pathLines = 0;
}

void ShowNavigation(bool show)
{
    g_shown = show;
    // Hidden lines are not drawn (nor counted) from now on.
    if (!show) {
        g_meshLines = 0;
        g_pathLines = 0;
    }
}

bool IsNavigationShown()
{
    return g_shown;
}

void DrawNavigation(int32_t width, int32_t height)
{
    // Both counts start at 0, so whichever part is skipped or fails to draw reports none.
    g_meshLines = 0;
    g_pathLines = 0;
    if (!g_shown || width <= 0 || height <= 0)
        return;
    const View& view = ActiveView();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (const Pathfinder* pathfinder = GameWorld::GetPathfinder()) {
        const uint32_t lines = pathfinder->GetMeshLines(std::span<float>(g_world));
        // Runs over line ends, two a line: end 5 reads floats 15 to 17 and writes 20 to 23.
        for (uint32_t i = 0; i < lines * 2; ++i)
            ProjectPoint(view, aspect, g_world + i * 3, g_clip + i * 4);
        // The mesh goes first: without a depth test the path then lies on top, and g_clip is free
        // to be filled again.
        if (DrawClipLines(g_clip, lines, kNavMeshColour, 1, width, height))
            g_meshLines = lines;
    }
    const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
    if (!navigator || navigator->GetState() == CharacterNavigator::kIdle)
        return;
    const NavPath& path = navigator->GetPath();
    uint32_t lines = 0;
    // Joins neighbouring points, so 4 points make 3 lines. With fewer than 2 there are none, and
    // DrawClipLines returns false.
    for (int32_t i = 0; i + 1 < path.pointCount; ++i, ++lines) {
        const float from[3] = {path.points[i].x, path.points[i].y, path.points[i].z};
        const float to[3] = {path.points[i + 1].x, path.points[i + 1].y, path.points[i + 1].z};
        ProjectPoint(view, aspect, from, g_clip + lines * 8);
        ProjectPoint(view, aspect, to, g_clip + lines * 8 + 4);
    }
    if (DrawClipLines(g_clip, lines, kNavPathColour, kNavPathLineWidth, width, height))
        g_pathLines = lines;
}

uint32_t LastNavMeshLineCount()
{
    return g_meshLines;
}

uint32_t LastNavPathLineCount()
{
    return g_pathLines;
}

} // namespace debugoverlay
