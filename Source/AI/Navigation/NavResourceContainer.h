#pragma once

// The navigator's resources: the character it moves, the world's height
// map, and the three movement controllers, made when the director
// initialises the navigator and deleted when it releases it. The same
// controller object serves every move of its kind.

#include <cstdint>
#include <memory>

class NavCharacter;
class NavController;
class NavHeightMap;

class NavResourceContainer {
public:
    explicit NavResourceContainer(NavCharacter* owner);
    ~NavResourceContainer();
    NavResourceContainer(const NavResourceContainer&) = delete;
    NavResourceContainer& operator=(const NavResourceContainer&) = delete;

    // Makes the locomotion, strafe and shuffle controllers (in that order)
    // and keeps the height map (optional). Again: the old ones are deleted
    // first.
    void CreateControllers(const NavHeightMap* heightMap);
    void ReleaseControllers();
    // Kind 0, 1 or 2; null before CreateControllers or for another kind.
    NavController* GetController(int32_t kind) const;
    NavCharacter* GetOwner() const { return m_owner; }
    const NavHeightMap* GetHeightMap() const { return m_heightMap; }

private:
    NavCharacter* m_owner = nullptr;
    const NavHeightMap* m_heightMap = nullptr;
    std::unique_ptr<NavController> m_controllers[3];
};
