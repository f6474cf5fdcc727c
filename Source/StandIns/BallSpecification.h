#pragma once

// Stand-in for the ball object specs until the world's object specs carry
// their "PROJECTILE_DATA": the loaded ball specs (FactoryType "Ball") with
// what the deflect minigame reads of them. Tests add them. The change that
// builds the system deletes this file.

#include <string>
#include <vector>

struct BallSpecification {
    std::string name;   // the object spec's own name
    std::string shopId; // its shop item id
    // "PROJECTILE_DATA"
    float angle = 0.0f; // degrees
    float spin = 0.0f;
    float heightOffset = 0.0f;
    std::string bonusBall; // the ball spec whose "Angle" bonus balls use
    float tumboOffset = 0.0f;

    // Every loaded ball spec, in load order (tests fill it).
    static std::vector<BallSpecification>& GetLoaded();
    // The loaded spec of that own name; null when none.
    static const BallSpecification* FindByName(const char* name);
};
