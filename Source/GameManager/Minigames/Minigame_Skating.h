#pragma once

// Skating (type 6): runs while the Tumbo skates on an ice rink; no other
// minigame pre-empts it. It has no item and no training record.

#include "Minigames/Minigame.h"

class Minigame_Skating : public Minigame {
public:
    // The handle kind a skating start passes: the rink.
    static constexpr int32_t kRinkHandle = 2;

    MinigameType GetType() const override { return kMinigameSkating; }
    int32_t GetTrainingType() const override { return 5; }
    void OnObjectRemoved(DynamicObject* object) override;
    void SetItem(const MinigameItem* item) override;
    DynamicObject* GetRink() const { return m_rink; }

protected:
    void OnBegin() override {}
    void OnEnd() override { m_rink = nullptr; }
    void OnUpdate(float dt) override;

private:
    DynamicObject* m_rink = nullptr;
};
