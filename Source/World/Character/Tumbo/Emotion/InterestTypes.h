#pragma once

// The ten interest kinds the interest director chooses among. Each turns
// one kind of thing the character may look at into a priority that changes
// with time, with the character's state and with what the thing does, and
// aims the look while it is current. MAX (the largest finite float) counts
// as 1000 and -MAX as 0 once clamped by the usual descriptor.

#include "InterestDirector.h"

#include <cfloat>

inline constexpr float kInterestMax = FLT_MAX;

class Interest_None final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestNone; }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

class Interest_Camera final : public Interest {
public:
    Interest_Camera(InterestDirector& director, const InterestDescriptor& descriptor);
    int32_t GetType() const override { return kInterestCamera; }
    float GetPriority() override;
    void OnActivate() override { attention = 0.0f; }
    void OnBecomeCurrent() override { attention = 100.0f; }
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override;
    void OnStopBeingCurrent() override { attention = 5.0f; }

    bool cameraForced = false;
    float attention = 0.0f;
};

class Interest_AIObject final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestAIObject; }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

class Interest_DynamicObject final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestDynamicObject; }
    float GetPriority() override;
    void OnBecomeCurrent() override;
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override;
    void OnStopBeingCurrent() override { excitement = -1000.0f; }
    void ResetAttention() override;
    void Excite(float factor, float dt);

    float excitement = 0.0f;
    float attention = 0.0f;
};

class Interest_Projectile final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestProjectile; }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override { priority = 0.0f; }
    void OnStopBeingCurrent() override;
    // The value of a ball t seconds from its target.
    static float Curve(float t);

    float priority = 0.0f;
    bool done = false;
};

class Interest_GrabPoint final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestGrabPoint; }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override { clock += dt; }
    void OnStopBeingCurrent() override {}

    float clock = 0.0f;
};

class Interest_Hazard final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestHazard; }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

class Interest_Destination final : public Interest {
public:
    Interest_Destination(InterestDirector& director, const InterestDescriptor& descriptor);
    int32_t GetType() const override { return kInterestDestination; }
    float GetPriority() override;
    void OnActivate() override { Evaluate(); }
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override { Evaluate(); }
    void OnStopBeingCurrent() override {}
    void Evaluate();

    QMP::Vector3 destination;
    float priority = 0.0f;
};

class Interest_Ground final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestGround; }
    float GetPriority() override;
    void OnActivate() override { attention = 0.0f; }
    void OnBecomeCurrent() override { attention = 100.0f; }
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override;
    void OnStopBeingCurrent() override { attention = 5.0f; }
    QMP::Vector3 GroundPoint() const;

    float attention = 0.0f;
};

class Interest_Bored final : public Interest {
public:
    using Interest::Interest;
    int32_t GetType() const override { return kInterestBored; }
    float GetPriority() override { return IsForced() ? kInterestMax : priority; }
    void OnActivate() override;
    void OnBecomeCurrent() override;
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override;
    void OnStopBeingCurrent() override;
    QMP::Vector3 GlancePoint();

    QMP::Vector3 lookPoint;
    float priority = 0.0f;
    float pointTimer = 0.0f;
    float boredTime = 0.0f;
    float boredThreshold = 0.0f;
};
