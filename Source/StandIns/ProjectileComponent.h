#pragma once

// Stand-in for ProjectileComponent until the system is built: the component
// a thrown ball carries to the Tumbo. It keeps what the thrower gave it, and
// tests make it report a deflection or a miss through the handlers the
// deflect minigame installs (the component sits below the minigames, so it
// reaches them only through these handlers). The change that builds the
// system deletes this file.

#include <cstdint>
#include <memory>
#include <vector>

class DynamicObject;

class ProjectileComponent {
public:
    struct Handlers {
        // The ball reached the Tumbo and was deflected at that level.
        void (*onHit)(ProjectileComponent* component, int32_t deflectLevel) = nullptr;
        // The ball passed without being deflected.
        void (*onFinished)(ProjectileComponent* component) = nullptr;
    };
    static void SetDeflectHandlers(const Handlers& handlers);

    // A new component for the ball, aimed at the Tumbo with the offset; the
    // stand-in owns it until ResetStandIn.
    static ProjectileComponent* Create(DynamicObject* ball, const float aimOffset[3]);
    static const std::vector<std::unique_ptr<ProjectileComponent>>& GetAll();
    static void ResetStandIn();

    DynamicObject* GetBall() const { return ball; }
    void GetHitPosition(float out[4]) const;
    void SetThrownByDeflect(bool on) { thrownByDeflect = on; }
    void SetDeflectLevel(int32_t level) { deflectLevel = level; }
    void SetSpecial(int32_t index, bool isMirrored)
    {
        specialIndex = index;
        mirrored = isMirrored;
    }
    void SetDeflectionStrength(float strength) { deflectionStrength = strength; }

    // Tests: the contact handling's report of a deflection or a miss. Like
    // the component's own contact code, it still reads its ball after the
    // handler returns.
    void ReportHit(int32_t level);
    void ReportFinished();

    DynamicObject* ball = nullptr;
    float aimOffset[3] = {};
    float hitPosition[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    bool thrownByDeflect = false;
    int32_t deflectLevel = 0;
    int32_t specialIndex = -1;
    bool mirrored = false;
    float deflectionStrength = 0.0f;
    // What the contact code read of its ball after the last report.
    float ballPositionAfterReport[4] = {};
};
