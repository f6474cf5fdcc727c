#pragma once

// The ten interest kinds the interest director chooses among. Each turns
// one kind of thing the character may look at into a priority that changes
// with time, with the character's state and with what the thing does, and
// aims the look while it is current. MAX (the largest finite float) counts
// as 1000 and -MAX as 0 once clamped by the usual descriptor.

#include "InterestDirector.h"

#include <algorithm>
#include <cfloat>

inline constexpr float kInterestMax = FLT_MAX;

class Interest_None final : public Interest {
public:
    Interest_None(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestNone)
    {
    }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

class Interest_Camera final : public Interest {
public:
    Interest_Camera(InterestDirector& director, const InterestDescriptor& descriptor);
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
    Interest_AIObject(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestAIObject)
    {
    }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

// The kind a courtyard has most of (every toy and ball in view).
// Its priority: 0 once destroyed; else 1000 when forced; else 0 without an
// entity or out of view; else 1000 held or being placed; else its
// excitement plus its attention.
// Its pull, each frame of dt (with an entity): attention fades by 75 a
// second to 0; excitement moves toward the motion (up to 1000 for a speed
// squared of 50 and up to 1000 for a spin squared of 100, rigid bodies only;
// moving at all, it is at least -200) times a factor, by max(excitement, 50)
// a second. The factor of an ignored object doubles over 30 s, that of the
// current one halves over 10 s. Becoming current draws an attention of 50
// to 100 at least, stopping sets excitement to -1000.
// Its excitement, attention and time live with the director, which rates
// and updates the frame's dynamic objects together, four at a time.
class Interest_DynamicObject final : public Interest {
public:
    Interest_DynamicObject(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestDynamicObject)
    {
    }
    void SetFlags(bool forced) override;
    float GetPriority() override;
    void OnBecomeCurrent() override;
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override;
    void OnStopBeingCurrent() override;
    void ResetAttention() override;
    // The look of the current object (its pull is the director's frame).
    void LookAt(const InterestSubject& subject);

    float GetExcitement() const;
    float GetAttention() const;
};

class Interest_Projectile final : public Interest {
public:
    Interest_Projectile(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestProjectile)
    {
    }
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
    Interest_GrabPoint(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestGrabPoint)
    {
    }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float dt) override { clock += dt; }
    void OnStopBeingCurrent() override {}

    float clock = 0.0f;
};

class Interest_Hazard final : public Interest {
public:
    Interest_Hazard(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestHazard)
    {
    }
    float GetPriority() override;
    void OnBecomeCurrent() override {}
    void UpdateCurrent(float dt) override;
    void UpdateNotCurrent(float) override {}
    void OnStopBeingCurrent() override {}
};

class Interest_Destination final : public Interest {
public:
    Interest_Destination(InterestDirector& director, const InterestDescriptor& descriptor);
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
    Interest_Ground(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestGround)
    {
    }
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
    Interest_Bored(InterestDirector& director, const InterestDescriptor& descriptor)
        : Interest(director, descriptor, kInterestBored)
    {
    }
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
