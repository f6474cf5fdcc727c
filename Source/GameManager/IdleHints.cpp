/*
 * Chooses at most one hint per Update and passes it to the HUD in pixels. Objects are listed while
 * their key is unseen in the profile's inventory; Update asks the listed objects for their
 * records, projects the anchors through the environment's camera and shows the one nearest the
 * middle column. A running minigame's prompt replaces that search, and placement or a paused world
 * hides everything. The list, the environment pointer and the shown flag are shared by all the
 * functions here.
 */
#include "IdleHints.h"

#include "GameRecordHooks.h"
#include "GameFlags.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "HudLink.h"
#include "UserProfile.h"

#include "Tav3dCamera.h"
#include "TavString.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr const char* kHintPrefix = "idle_hint_";

IdleHints::Environment* g_environment = nullptr;
// Borrowed pointers that Update dereferences, so an object must be unregistered before it is
// destroyed.
std::vector<IdleHints::HintedObject*> g_objects;
// Follows the HUD calls made here; Hide relies on it to call the HUD once and not on each frame
// without a hint.
bool g_shown = false;

InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

// The profile's game, which knows the object specs; null without one.
GameRecordHooks::Game* ProfileGame()
{
    // Looked up on each call and not kept, so a change of profile takes effect at once.
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->GetGame() : nullptr;
}

// The point's normalised screen position when it lands on the screen.
bool Project(const float point[3], float* outX, float* outY)
{
    const Tav3dCamera* camera = g_environment ? g_environment->GetMainCamera() : nullptr;
    if (!camera)
        return false;
    const float position[4] = {point[0], point[1], point[2], 1.0f};
    float x = 0.0f;
    float y = 0.0f;
    if (!camera->ProjectToScreen(x, y, position))
        return false;
    // Written as a negated range test so that a NaN coordinate is refused as well. The outputs are
    // written only on success.
    if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
        return false;
    *outX = x;
    *outY = y;
    return true;
}

// The screen box (left, top, right, bottom, in pixels, cut to the screen)
// of the record's world box, when every corner lies in front of the camera
// and some of it on the screen.
bool ProjectBounds(const IdleHints::HintRecord& record, float width, float height, float outBox[4])
{
    const Tav3dCamera* camera = g_environment ? g_environment->GetMainCamera() : nullptr;
    if (!camera || !record.hasBounds)
        return false;
    // The start values lie beyond the screen on the wrong sides, so the first on-screen corner
    // replaces all four.
    float left = 2.0f, top = 2.0f, right = -1.0f, bottom = -1.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number pick the maximum or minimum per axis: corner 5
        // (binary 101) is maximum x, minimum y, maximum z.
        const float point[4] = {(corner & 1) ? record.boundsMax[0] : record.boundsMin[0],
                                (corner & 2) ? record.boundsMax[1] : record.boundsMin[1],
                                (corner & 4) ? record.boundsMax[2] : record.boundsMin[2], 1.0f};
        float x = 0.0f;
        float y = 0.0f;
        // One corner that cannot be projected drops the whole box, since a box of the remaining
        // corners would be too small.
        if (!camera->ProjectToScreen(x, y, point) || !std::isfinite(x) || !std::isfinite(y))
            return false;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Refuses a box that lies wholly past one edge; one that merely overlaps an edge goes on to be
    // cut.
    if (right < 0.0f || left > 1.0f || bottom < 0.0f || top > 1.0f)
        return false;
    // On a screen 1000 pixels wide, a box from -0.2 to 0.5 becomes 0 to 500.
    outBox[0] = std::clamp(left, 0.0f, 1.0f) * width;
    outBox[1] = std::clamp(top, 0.0f, 1.0f) * height;
    outBox[2] = std::clamp(right, 0.0f, 1.0f) * width;
    outBox[3] = std::clamp(bottom, 0.0f, 1.0f) * height;
    return true;
}

void Hide()
{
    if (!g_shown)
        return;
    HudLink::HideHint();
    g_shown = false;
}

// The key of an object spec's hint, or empty when it is unknown.
std::string KeyFor(const char* specName)
{
    // Goes from spec name to item id to factory type. A missing link at any step gives the empty
    // key, which callers take to mean that the object has no hint.
    GameRecordHooks::Game* game = ProfileGame();
    const char* itemId = specName ? GameRecordHooks::ItemIdForName(game, specName) : nullptr;
    const char* factoryType = itemId ? GameRecordHooks::FactoryTypeForItemId(game, itemId) : nullptr;
    return factoryType ? std::string(kHintPrefix) + factoryType : std::string();
}

bool ShowRecord(const IdleHints::HintRecord& record)
{
    // Tested here too because the minigame path in Update does not check for a rendered frame.
    if (!g_environment || !g_environment->WasFrameRendered())
        return false;
    const float width = static_cast<float>(g_environment ? g_environment->GetScreenWidth() : 0);
    const float height = static_cast<float>(g_environment ? g_environment->GetScreenHeight() : 0);
    // (0, 0, 0, 1) tells the hint it points at nothing.
    float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool targetPlaced = false;
    float x = 0.0f;
    float y = 0.0f;
    // A target off the screen leaves the "points at nothing" marker in place, and the hint can
    // still show at its anchor.
    if (record.kind == IdleHints::kPointAndTarget && Project(record.target, &x, &y)) {
        target[0] = x * width;
        target[1] = y * height;
        target[3] = 0.0f;
        targetPlaced = true;
    }
    float anchor[2] = {0.0f, 0.0f};
    // The anchor may be off the screen as long as the target was placed. With neither, the
    // function returns before the HUD has been given anything.
    if (Project(record.anchor, &x, &y)) {
        anchor[0] = x * width;
        anchor[1] = y * height;
    } else if (!targetPlaced) {
        return false;
    }
    float box[4] = {};
    // Null is passed when there is no usable box, so the box of an earlier hint is not sent again.
    HudLink::SetHintObject(ProjectBounds(record, width, height, box) ? box : nullptr);
    HudLink::UpdateHint(anchor, target);
    HudLink::ShowHint(record.textId ? record.textId : "");
    g_shown = true;
    return true;
}

} // namespace

void IdleHints::SetEnvironment(Environment* environment)
{
    g_environment = environment;
}

void IdleHints::MarkSeen(const char* name)
{
    InventoryManager* inventory = Inventory();
    if (!inventory || !name)
        return;
    const TavStringT key(name);
    if (!inventory->HasSeenInstructions(key))
        inventory->AddSeenInstructions(key);
}

bool IdleHints::IsUnseen(const char* name)
{
    const InventoryManager* inventory = Inventory();
    // Without an inventory nothing counts as unseen, so no hint becomes pending before a profile
    // exists.
    return inventory && name && !inventory->HasSeenInstructions(TavStringT(name));
}

bool IdleHints::HasPendingHint(const char* specName)
{
    const std::string key = KeyFor(specName);
    return !key.empty() && IsUnseen(key.c_str());
}

bool IdleHints::IsHintPending(const HintedObject& object)
{
    return HasPendingHint(object.GetSpecificationName());
}

void IdleHints::RegisterObject(HintedObject* object)
{
    // Pending is checked at registration; Update does not check it again for objects already
    // listed.
    if (!object || !object->HasHintsComponent() || !IsHintPending(*object))
        return;
    // A second registration of the same object is ignored, which keeps it from being asked for its
    // record twice a frame.
    if (std::find(g_objects.begin(), g_objects.end(), object) == g_objects.end())
        g_objects.push_back(object);
}

void IdleHints::CompleteHint(HintedObject* object)
{
    if (!object)
        return;
    UnregisterObject(object);
    CompleteHintForSpec(object->GetSpecificationName());
}

void IdleHints::CompleteHintForSpec(const char* specName)
{
    const std::string key = KeyFor(specName);
    if (!key.empty())
        MarkSeen(key.c_str());
}

void IdleHints::UnregisterObject(HintedObject* object)
{
    g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), object), g_objects.end());
}

size_t IdleHints::GetListedCount()
{
    return g_objects.size();
}

void IdleHints::Update(float dt)
{
    // Comes before the minigame test, so a paused world or a placement hides the minigame's prompt
    // as well.
    if ((g_environment && g_environment->IsPlacementActive()) || GameFlags::IsWorldPaused()) {
        Hide();
        return;
    }
    if (g_environment && g_environment->IsMinigameRunning()) {
        HintRecord record;
        g_environment->GetMinigamePrompt(&record);
        // When the prompt cannot be shown, control falls through to Hide, so an earlier hint does
        // not linger.
        if (record.kind != kNone && ShowRecord(record))
            return;
        Hide();
        return;
    }
    if (g_objects.empty() || !g_environment || !g_environment->WasFrameRendered()) {
        Hide();
        return;
    }
    HintRecord best;
    // Means "none found": an anchor on the screen is at most 0.5 from the middle, so a value above
    // 1 after the loop shows that no anchor projected.
    float bestDistance = 2.0f;
    for (HintedObject* object : g_objects) {
        HintRecord record;
        // Called for every listed object with the frame's dt, including those that are not chosen.
        object->GetTargetPosition(dt, &record);
        float x = 0.0f;
        float y = 0.0f;
        if (!Project(record.anchor, &x, &y))
            continue;
        // Only the horizontal distance counts: anchors at x 0.3 and 0.6 are 0.2 and 0.1 away, so
        // the second wins whatever its height. On a tie the object listed first stays.
        const float distance = std::fabs(x - 0.5f);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = record;
        }
    }
    if (bestDistance > 1.0f || !ShowRecord(best))
        Hide();
}

bool IdleHints::IsShown()
{
    return g_shown;
}

void IdleHints::Reset()
{
    g_objects.clear();
    g_shown = false;
    g_environment = nullptr;
}
