/*
 * Shows a picture of a thought beside the character's head from time to time. Update runs both
 * clocks and picks a random type when the wait is over, Show loads the picture and starts its
 * display time, and Render projects the head and draws without changing any state. The display is
 * shared by all managers, while the static SetActivity reaches only the manager initialised last.
 */
#include "ThoughtManager.h"

#include "TavRandom.h"

#include <algorithm>

// While this is false Show does nothing, yet the clock in Update still runs.
bool ThoughtManager::ThoughtsEnabled = false;

namespace {

ThoughtManager::Display* g_display = nullptr;
ThoughtManager* g_active = nullptr;

// The routine kinds that train what a thought suggests.
constexpr int32_t kTrampoline = 9;
constexpr int32_t kPunchBag = 13;
constexpr int32_t kDeflect = 15;
constexpr int32_t kBallTap = 16;
constexpr int32_t kDummy = 18;

// The routine that hides a thought of the type early (-1: none).
int32_t HidingRoutine(int32_t type)
{
    switch (type) {
    case 0:
        return kPunchBag;
    case 1:
        return kTrampoline;
    case 2:
        return kDummy;
    case 3:
        return kDeflect;
    default:
        return -1;
    }
}

} // namespace

void ThoughtManager::SetDisplay(Display* display)
{
    g_display = display;
}

const char* ThoughtManager::PicturePath(int32_t type)
{
    switch (type) {
    case 0:
        return "Media/Thoughts/TD_Punchbag.png";
    case 1:
        return "Media/Thoughts/TD_Trampoline.png";
    case 2:
        return "Media/Thoughts/TD_TackleDummy.png";
    case 3:
        return "Media/Thoughts/TD_Deflection.png";
    case 5:
        return "Media/Thoughts/TD_Victory.png";
    default:
        return nullptr;
    }
}

void ThoughtManager::Initialise(const ThoughtCharacter* character)
{
    Shutdown();
    // Shutdown has dropped the picture, so the type must be reset as well; otherwise Show could
    // take a repeated type for one already loaded.
    m_thoughtType = -1;
    m_showing = false;
    m_displayTimeLeft = 0.0f;
    m_nextThoughtTimer = kThoughtInterval;
    m_character = character;
    g_active = this;
}

void ThoughtManager::Shutdown()
{
    if (m_picture && g_display)
        g_display->ReleasePicture(m_picture);
    m_picture = nullptr;
    // Only the active manager clears the pointer, so shutting down an older one leaves a newer one
    // in place.
    if (g_active == this)
        g_active = nullptr;
}

void ThoughtManager::SetActivity(int32_t type)
{
    if (g_active)
        g_active->ShowActivity(type);
}

void ThoughtManager::ShowActivity(int32_t type)
{
    Show(type);
}

void ThoughtManager::ShowThought(int32_t type)
{
    if (m_picture && g_display)
        g_display->ReleasePicture(m_picture);
    m_picture = nullptr;
    // Type 4 has no path, so the picture stays null and Render draws nothing for it.
    const char* path = PicturePath(type);
    if (path && g_display)
        m_picture = g_display->LoadPicture(path);
}

void ThoughtManager::Show(int32_t type)
{
    if (!ThoughtsEnabled)
        return;
    // The picture is loaded again only when the type changes.
    if (type != m_thoughtType)
        ShowThought(type);
    m_thoughtType = type;
    m_displayTimeLeft = type < kTypeVictory ? 7.0f : 4.0f;
    m_showing = true;
}

int32_t ThoughtManager::PickRandomThought(uint32_t draw)
{
    // Deflection comes up twice as often as each of the others.
    static const int32_t kList[6] = {0, 1, 2, 3, 3, 4};
    return kList[draw % 6];
}

void ThoughtManager::Update(float dt)
{
    const int32_t kind = m_character ? m_character->CurrentRoutineKind() : -1;
    if (m_showing) {
        m_displayTimeLeft -= dt;
        // Without a character kind is -1, which would match the -1 of a type that no routine
        // hides; the check for kind >= 0 prevents that.
        if (kind >= 0 && kind == HidingRoutine(m_thoughtType))
            m_displayTimeLeft = 0.0f;
        // The thought ends with its time, whether a frame draws it or not.
        if (m_displayTimeLeft <= 0.0f)
            m_showing = false;
    }
    if (m_nextThoughtTimer >= 0.0f) {
        // Training already: the next thought waits.
        const bool training = kind == kTrampoline || kind == kPunchBag || kind == kBallTap || kind == kDummy;
        if (!training)
            m_nextThoughtTimer -= dt;
    }
    if (m_nextThoughtTimer < 0.0f) {
        Show(PickRandomThought(TavRandom::GlobalGetUInt16()));
        // The wait restarts even if Show was disabled, so a skipped thought is lost and not saved
        // up.
        m_nextThoughtTimer = kThoughtInterval;
    }
}

bool ThoughtManager::Render(const QMP::Vector3& head, Bubble* outBubble) const
{
    if (!m_showing || m_displayTimeLeft <= 0.0f)
        return false;
    // A thought without a picture draws no empty bubble.
    if (!m_picture)
        return false;
    // A seven second thought stays hidden for its first second, fades in over half a second (5.75
    // left gives 0.5) and fades out over the last half second. A four second one starts at full
    // alpha.
    const float alpha = std::min({1.0f, 2.0f * m_displayTimeLeft, 2.0f * (6.0f - m_displayTimeLeft)});
    if (alpha <= 0.0f)
        return false;
    float sx = 0.0f;
    float sy = 0.0f;
    float d = 0.0f;
    const QMP::Vector3 anchor(head.x, head.y + 0.5f, head.z, 1.0f);
    if (!g_display || !g_display->Project(anchor, &sx, &sy, &d) || !(d > 0.0f))
        return false;
    const float width = g_display->GetScreenWidth();
    // Size shrinks with depth: a width of 1000 and a depth of 10 give 150, so the square runs from
    // sx - 255 to sx - 105, left of the head. The test for d > 0 above protects this division.
    const float size = 1.5f / d * width;
    Bubble bubble;
    bubble.left = sx - 1.7f * size;
    bubble.right = sx - 0.7f * size;
    bubble.top = sy - 0.9f * size;
    bubble.bottom = sy + 0.1f * size;
    bubble.alpha = alpha;
    if (outBubble)
        *outBubble = bubble;
    g_display->Draw(m_picture, bubble.left, bubble.top, bubble.right, bubble.bottom, alpha);
    return true;
}
