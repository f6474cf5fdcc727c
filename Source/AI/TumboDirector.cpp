// The program's director of a Tumbo: its senses read the character's
// network and controller.

#include "TumboDirector.h"

#include "AIDirector.h"

#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "Character/Tumbo/Tumbo.h"

namespace {

// Keeps a reference to the character, which must therefore outlive these senses.
class TumboSenses final : public AIDirectorSenses {
public:
    explicit TumboSenses(Tumbo& character) : m_character(character) {}
    bool HasUnionFlag(uint32_t flag) const override
    {
        return m_character.HasFlag(AnimNetworkInstance::kAllFlags, flag);
    }
    bool HasSampledEvent(int32_t value) const override
    {
        const AnimNetworkInstance* instance = m_character.GetNetworkInstance();
        // Without a network instance no event counts as sampled; a null instance is tested before
        // Find is reached.
        return instance && instance->GetSampledEvents().Find(-1, value, nullptr) != 0;
    }
    void SetAlternateCollisionFilter(bool on) override
    {
        // With no controller the request is dropped, not kept for a later one.
        if (CharacterController* controller = m_character.GetController())
            controller->SetCollideWithGroup1(on);
    }

private:
    Tumbo& m_character;
};

} // namespace

TumboMind* TumboDirectorFactory::Create(Tumbo& character)
{
    auto* director = new AIDirector(&character, *new TumboSenses(character));
    // The senses were allocated inline above and no pointer to them is kept here, so the director
    // has to take them over.
    director->OwnSenses();
    director->SetServices(&m_services);
    director->SetObjectWorld(&m_objectWorld);
    director->SetGame(&m_game);
    director->SetHooks(m_hooks);
    director->Initialise();
    return director;
}

void TumboDirectorFactory::Destroy(TumboMind* mind)
{
    // The cast is unchecked: `mind` must be one that Create returned.
    delete static_cast<AIDirector*>(mind);
}

AIDirector* AIDirector::Of(const Tumbo* character)
{
    // A null character, a null mind and a mind of another type all give null.
    return character ? dynamic_cast<AIDirector*>(character->GetMind()) : nullptr;
}
