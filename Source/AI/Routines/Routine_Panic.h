#pragma once

// Panic ("PanicIdle"): the frightened character scrambles to a hiding
// place, crouches there in its hiding animation for a while and comes out
// again. The place is behind the nearest object fit to hide behind; without
// one the routine puts a tipped-over barrel down beside the farther of two
// fixed spots and hides there. In the run-to-a-spot mode the character runs
// through the static objects in its way, whose physics is left out of the
// scene until the panic ends.
//
// States: 0 settle, 1 run to the place, 2 start hiding, 3 hiding, 4 re-plan,
// 5 leave, 6 wait for idle, 7 done.

#include "ObjectRoutineWorld.h"
#include "Routine.h"

#include <cstdint>
#include <vector>

class Routine_Panic final : public Routine {
public:
    enum Mode : int32_t { kFixedSpot = 0, kCover = 1 };
    static constexpr const char* kBarrelSpecification = "Media/Objects/Fluff/Barrel/Bamboo/BarrelBambooUntouchable.spec";
    static constexpr int32_t kEventHiding = 107;

    explicit Routine_Panic(AIDirector& director) : Routine(director) {}
    ~Routine_Panic() override;

    int32_t GetKind() const override { return RoutineKind::kPanic; }
    const char* GetName() const { return "PanicIdle"; }
    int32_t GetState() const override { return m_state; }
    void OnObjectRemoved(DynamicObject* object) override;
    void Prepare(const RoutineRequest& request) override;

    // Chooses the hiding place for a hide of `duration` seconds; a place
    // without cover gets a barrel (the one put down before goes first).
    void Setup(float duration, int32_t mode);

    DynamicObject* GetCover() const { return m_cover; }
    bool HasSpawnedCover() const { return m_spawnedCover; }
    const QMP::Vector3& GetPlace() const { return m_place; }
    const QMP::Vector3& GetPlaceFacing() const { return m_placeFacing; }
    bool IsPlaceValid() const { return m_placeValid; }
    float GetHideTime() const { return m_hideTime; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    void ChoosePlace();
    DynamicObject* FindCover(const QMP::Vector3& from) const;
    void StartRun();
    void DropSpawnedCover();
    void RestorePhysics();

    int32_t m_state = 7;
    bool m_spawnedCover = false;
    DynamicObject* m_cover = nullptr;
    QMP::Vector3 m_place{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_placeFacing{1.0f, 0.0f, 0.0f, 0.0f};
    bool m_placeValid = false;
    float m_hideDuration = 3.0f;
    float m_hideTime = 0.0f;
    int32_t m_mode = kCover;
    std::vector<DynamicObject*> m_staticObjects;
    // Static objects whose physics the run took out of the scene.
    std::vector<DynamicObject*> m_outOfScene;
};
