#pragma once

// An object's part in path finding: a static object's shapes are put into
// the navigation mesh's input geometry and its tiles rebuilt; a movable
// object keeps a temporary obstacle in the path finder's tile cache, lifted
// and placed again once it has moved about 5.5 cm. Every component is in one
// process-wide list in creation order. Main thread, or the Initialise Game
// worker while the world is populated.

#include "DynamicObject/NavData.h"
#include "NavObstacleSink.h"

#include "TavArray.h"

#include <cstdint>

class DynamicObject;

class NavigationComponent {
public:
    // Squared distance (m²) the bounds' centre may move before the obstacle
    // is replaced.
    static constexpr float kMoveThresholdSquared = 0.003f;
    // The game's main state: only then does a new component touch the
    // navigation mesh at once.
    static constexpr int32_t kMainGameState = 1;
    // At most this many actors make up an object's bounds.
    static constexpr uint32_t kMaxBoundsActors = 32;

    // Registers the object with the path finder as its nav data says (see
    // the state above) and appends the component to the list. `navData`
    // must outlive the component (the object spec holds it).
    NavigationComponent(DynamicObject* object, const NavData& navData);
    // Takes the component out of the list (the others keep their order),
    // lifts its obstacle and, for a static object, takes its geometry out of
    // the input geometry.
    ~NavigationComponent();
    NavigationComponent(const NavigationComponent&) = delete;
    NavigationComponent& operator=(const NavigationComponent&) = delete;

    // Once per object update: follows the object (see above).
    void Update(float dt);
    // Around a path query of an animal: places or lifts the obstacle; 1
    // also updates the navigation mesh at once.
    void AddObstacle(int32_t updateMesh);
    void RemoveObstacle(int32_t updateMesh);
    // At world population: rebuilds the navigation, then places a fresh
    // obstacle for every non-static component with an object.
    static void RebuildAll();
    static const TavArray<NavigationComponent*>& GetAll();

    // Where the game's state comes from (GameMain installs it; null: never
    // the main state).
    using GameStateQuery = int32_t (*)();
    static void SetGameStateQuery(GameStateQuery query);

    // The union of the world bounds of the object's first 32 actors; false
    // without physics or actors.
    static bool GetObjectBounds(const DynamicObject& object, float outMin[3], float outMax[3]);

    DynamicObject* GetObject() const { return m_object; }
    const NavData& GetNavData() const { return *m_navData; }
    uint32_t GetObstacleReference() const { return m_obstacle; }
    // Minimum x, maximum x, minimum z, maximum z; -1 when unset.
    const int32_t* GetTileRange() const { return m_tileRange; }
    void SetSuspended(bool on) { m_suspended = on; }
    bool IsSuspended() const { return m_suspended; }
    // Forgets the object (it is going); the component then does nothing.
    void DetachObject() { m_object = nullptr; }

private:
    void PlaceObstacle(int32_t updateMesh);
    void LiftObstacle(int32_t updateMesh);

    int32_t m_tileRange[4] = {-1, -1, -1, -1};
    // A static object's geometry in the path finder's input geometry.
    NavObstacleMesh m_mesh;
    uint32_t m_obstacle = 0;
    DynamicObject* m_object = nullptr;
    float m_lastCentre[3] = {};
    bool m_suspended = false;
    const NavData* m_navData = nullptr;
};
