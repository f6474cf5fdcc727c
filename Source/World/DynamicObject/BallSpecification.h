#pragma once

// What the deflect minigame reads of a ball: the loaded object descriptions
// of factory type "Ball" with their "PROJECTILE_DATA". The object loader
// adds each ball as its description loads and forgets it when that goes.

#include <string>
#include <vector>

class DynamicObjectSpecification;

struct BallSpecification {
    std::string name;   // the object spec's own name
    std::string shopId; // its shop item id
    // "PROJECTILE_DATA"
    float angle = 0.0f; // degrees
    float spin = 0.0f;
    float heightOffset = 0.0f;
    std::string bonusBall; // the ball spec whose "Angle" bonus balls use
    float tumboOffset = 0.0f;

    // Every loaded ball spec, in load order.
    static std::vector<BallSpecification>& GetLoaded();
    // The loaded spec of that own name; null when none.
    static const BallSpecification* FindByName(const char* name);
    // Adds the object spec when it is a ball ("FactoryType" "Ball"); a
    // missing "PROJECTILE_DATA" value reads as 0 (empty for "BonusBall").
    static void OnSpecificationLoaded(const DynamicObjectSpecification& spec);
    // Forgets the ball spec of that object spec's name.
    static void OnSpecificationUnloaded(const DynamicObjectSpecification& spec);
};
