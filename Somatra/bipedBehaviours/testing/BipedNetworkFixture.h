#pragma once

// A behaviour character over the biped network on the generated biped (the
// recording physics). Attaching the body enables the root, whose entry reads
// the body.

#include "RuntimeFixture.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Body.h"
#include "SR/Character.h"

#include <gtest/gtest.h>

namespace somatratest {

class BipedNetworkFixture : public BipedFixture
{
protected:
    void SetUp() override
    {
        BipedFixture::SetUp();
        body = createBody();
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(library.init());
        network = library.createNetwork(3u);
        definition.init(nullptr, library.getBehaviourDefs());
        character.init(&definition, network);
        character.attachBody(0, body, nullptr);
    }
    void TearDown() override
    {
        character.releaseBehaviours();
        library.destroyNetwork(&network);
        SR::Body::destroy(body);
        BipedFixture::TearDown();
    }

    SR::Body* body = nullptr;
    QMBipedBehaviours::QMBehaviourLibrary library;
    QMBipedBehaviours::MyNetwork* network = nullptr;
    SR::CharacterDef definition;
    SR::Character character;
};

} // namespace somatratest
