#include "GameTumboAnswers.h"

#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "GameTumboWiring.h"

namespace {

// The navigator GameTumboWiring keeps for the world's Tumbo.
class NavigatorState final : public Tumbo::NavigatorState {
public:
    bool IsMoving(const Tumbo& tumbo) const override
    {
        if (GameTumboWiring::GetTumbo() != &tumbo)
            return false;
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        return navigator && navigator->GetState() == CharacterNavigator::kMoving;
    }
};

const NavigatorState g_navigatorState;

} // namespace

void GameTumboAnswers::Install()
{
    Tumbo::SetNavigatorState(&g_navigatorState);
}
