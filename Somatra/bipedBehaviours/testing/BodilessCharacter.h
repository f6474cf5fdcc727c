#pragma once

// A character with the library's behaviours driving a biped network, with no
// body: tests set the network's limb counts and scales by hand.

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Character.h"

namespace somatratest {

struct BodilessCharacter
{
    QMBipedBehaviours::QMBehaviourLibrary library;
    QMBipedBehaviours::MyNetwork* network = nullptr;
    SR::CharacterDef definition;
    SR::Character character;

    BodilessCharacter()
    {
        library.init();
        network = library.createNetwork(3u);
        definition.init(nullptr, library.getBehaviourDefs());
        character.init(&definition, network);
        character.attachBody(0, nullptr, nullptr);
    }
    ~BodilessCharacter()
    {
        character.releaseBehaviours();
        library.destroyNetwork(&network);
    }
    BodilessCharacter(const BodilessCharacter&) = delete;
    BodilessCharacter& operator=(const BodilessCharacter&) = delete;

    // Two arms, a head, two legs and a spine, at unit time and length scales.
    void setBipedLimbs()
    {
        QMBipedBehaviours::MyNetworkData& d = *network->data();
        d.numArms = 2;
        d.numHeads = 1;
        d.numLegs = 2;
        d.numSpines = 1;
        d.timeScale = 1.0f;
        d.lengthScale = 1.0f;
    }
};

} // namespace somatratest
