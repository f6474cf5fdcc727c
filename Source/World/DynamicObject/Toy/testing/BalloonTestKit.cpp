#include "BalloonTestKit.h"

#include "Balloon/Balloon.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct BalloonTestAccess {
    static void Tie(Balloon& balloon, const void* holder)
    {
        balloon.m_attached = true;
        balloon.m_attachKind = Balloon::kAttachPoint;
        balloon.m_holder = holder;
        balloon.m_inflation = 1.0f;
    }
    static void Untie(Balloon& balloon)
    {
        balloon.m_attached = false;
        balloon.m_attachKind = Balloon::kAttachNone;
        balloon.m_holder = nullptr;
    }
};

namespace {

int g_characterToken = 0;
// The kit's balloons' world: the player character is the kit's own token.
class TokenWorld final : public balloontest::QuietBalloonWorld {
public:
    const void* GetCharacter() const override { return &g_characterToken; }
};
TokenWorld g_tokenWorld;
struct Made {
    Balloon* balloon;
    const void* holder;
};
std::vector<Made> g_made;

int32_t KindOf(const char* name)
{
    for (int32_t kind = 0; kind < 4; ++kind)
        if (name && std::strcmp(name, Balloon::GetBalloonName(kind)) == 0)
            return kind;
    return 0;
}

// A test may have deleted every object already.
void Drop(Balloon* balloon)
{
    if (!DynamicObject::Exists(balloon))
        return;
    BalloonTestAccess::Untie(*balloon);
    DynamicObject::Delete(balloon);
}

} // namespace

void balloontest::SetTiedBalloons(const void* holder, const char* colourName, int32_t count)
{
    if (!holder)
        holder = &g_characterToken;
    const int32_t kind = KindOf(colourName);
    std::vector<Made> mine;
    for (const Made& m : g_made)
        if (m.holder == holder && m.balloon->GetKind() == kind)
            mine.push_back(m);
    while (static_cast<int32_t>(mine.size()) > count) {
        Balloon* balloon = mine.back().balloon;
        mine.pop_back();
        std::erase_if(g_made, [balloon](const Made& m) { return m.balloon == balloon; });
        Drop(balloon);
    }
    for (int32_t i = static_cast<int32_t>(mine.size()); i < count; ++i) {
        auto* balloon = new Balloon(nullptr, kind, g_tokenWorld);
        BalloonTestAccess::Tie(*balloon, holder);
        g_made.push_back({balloon, holder});
    }
}

void balloontest::ResetTiedBalloons()
{
    for (const Made& m : g_made)
        Drop(m.balloon);
    g_made.clear();
}
