/*
 * Keeps one process-wide list of ball descriptions, filled and emptied by the load and unload
 * callbacks and searched by name. Loading copies the values out of the object spec and its JSON,
 * and unloading finds the entry again by name alone.
 */
#include "DynamicObject/BallSpecification.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "JsonHelpers.h"

#include <algorithm>
#include <cstring>

std::vector<BallSpecification>& BallSpecification::GetLoaded()
{
    static std::vector<BallSpecification> loaded;
    return loaded;
}

// The result points into the list's own storage, so a later load or unload can leave it dangling.
// When names repeat, the earliest loaded ball wins.
const BallSpecification* BallSpecification::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    for (const BallSpecification& spec : GetLoaded())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

void BallSpecification::OnSpecificationLoaded(const DynamicObjectSpecification& spec)
{
    if (std::strcmp(spec.factoryType.CStr(), "Ball") != 0)
        return;
    BallSpecification ball;
    ball.name = spec.name.CStr();
    ball.shopId = spec.shop.id.CStr();
    // Stays null when the document has no root, and the ball is then still added with its default
    // values.
    const TavJSONValue* data = nullptr;
    if (const TavJSONValue* root = spec.document.GetRoot())
        JsonHelpers::GetObject(root, "PROJECTILE_DATA", &data);
    if (data) {
        JsonHelpers::GetFloat(data, "Angle", &ball.angle);
        JsonHelpers::GetFloat(data, "Spin", &ball.spin);
        JsonHelpers::GetFloat(data, "HeightOffset", &ball.heightOffset);
        JsonHelpers::GetFloat(data, "TumboOffset", &ball.tumboOffset);
        TavStringT bonus;
        if (JsonHelpers::GetString(data, "BonusBall", &bonus))
            ball.bonusBall = bonus.CStr();
    }
    GetLoaded().push_back(std::move(ball));
}

void BallSpecification::OnSpecificationUnloaded(const DynamicObjectSpecification& spec)
{
    std::vector<BallSpecification>& loaded = GetLoaded();
    const std::string name = spec.name.CStr();
    // Removes every ball of that name, so duplicates go together.
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [&name](const BallSpecification& ball) { return ball.name == name; }),
                 loaded.end());
}
