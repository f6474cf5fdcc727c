#pragma once

// What the behaviour interfaces' module entry points share: the behaviour
// they carry, looked up through the root's character.

#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Character.h"

namespace QMBipedBehaviours {

// Null while the root has no character or the character lacks it.
template <class B>
B* behaviourOf(SR::Module* root)
{
    auto* network = static_cast<SR::RootModule*>(root);
    SR::Character* character = network ? network->getCharacter() : nullptr;
    return character ? dynamic_cast<B*>(character->getBehaviour(B::kID)) : nullptr;
}

} // namespace QMBipedBehaviours
