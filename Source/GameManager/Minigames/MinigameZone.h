#pragma once

// The coloured target ring on the ground that a training minigame asks the
// player to bring its item into. It glides to a new centre, pulses when
// struck, relocates itself at an interval to a navigable spot in the
// camera's view, and can scale its size and interval with the player's
// level. Every active zone sits in one program-wide list that the render
// draws a ring per zone from. Main thread only.

#include <cstdint>

class PlayerSource;

class MinigameZone {
public:
    MinigameZone() = default;
    ~MinigameZone();
    MinigameZone(const MinigameZone&) = delete;
    MinigameZone& operator=(const MinigameZone&) = delete;

    static const float* GetDefaultColour();
    static const float* GetWarningColour();

    // The active-zone list, oldest first.
    static MinigameZone* GetFirstActive() { return s_first; }
    static int32_t GetActiveCount() { return s_count; }
    MinigameZone* GetNextActive() const { return m_next; }

    // Shows the zone at position (or, with relocateNow, at a fresh spot
    // picked from there) and appends it to the active list.
    void Activate(const float position[4], float radius, float interval, bool fixed, bool relocateNow);
    void Deactivate();
    void SetCentre(const float point[4]);
    // Glides there over the move duration.
    void MoveTo(const float point[4]);
    void StartPulse();
    void SetRadius(float radius);
    // Height is ignored.
    bool Contains(const float point[4], float offset, float factor) const;
    void ApplyLevelScaling();
    // While player's Tumbo is flung about, the zone waits.
    void Update(float dt, const PlayerSource& player);
    void SetName(const char*) {}

    // A navigable spot with room for the ring, across the camera's view
    // from current; current itself when none qualifies. A spot is the
    // nearest walkable point of the level as it was built (the world's path
    // finder's secondary mesh) with the ring's radius to the nearest wall.
    static void PickPosition(const float current[4], float radius, float out[4]);

    bool IsActive() const { return m_active; }
    bool IsFixed() const { return m_fixed; }
    bool IsMoving() const { return m_moving; }
    bool IsPulsing() const { return m_pulsing; }
    const float* GetCentre() const { return m_centre; }
    const float* GetColour() const { return m_colour; }
    float GetRadius() const { return m_radius; }
    float GetShownRadius() const { return m_shownRadius; }
    float GetRelocateTimer() const { return m_relocateTimer; }
    float GetRelocateInterval() const { return m_relocateInterval; }

    void SetColour(const float colour[4]);
    void SetRelocateTimer(float seconds) { m_relocateTimer = seconds; }
    void SetLevelScaling(bool on) { m_levelScaling = on; }
    void SetScaleRadius(bool on) { m_scaleRadius = on; }
    void SetScaleInterval(bool on) { m_scaleInterval = on; }
    void SetBaseRadius(float radius) { m_baseRadius = radius; }
    void SetBaseInterval(float seconds) { m_baseInterval = seconds; }
    void SetSideOffset(bool on) { m_sideOffset = on; }
    bool HasSideOffset() const { return m_sideOffset; }
    // A ring of the character's own (where it walks to, where it jumps):
    // drawn like the others, but the camera, the path finder and the taps
    // look only at the minigames' zones.
    void SetMarker(bool on) { m_marker = on; }
    bool IsMarker() const { return m_marker; }

private:
    void Link();
    void Unlink();
    void UpdateShownRadius();

    static MinigameZone* s_first;
    static MinigameZone* s_last;
    static int32_t s_count;

    MinigameZone* m_next = nullptr;
    MinigameZone* m_previous = nullptr;
    bool m_linked = false;
    bool m_fixed = false;
    float m_relocateTimer = 0.0f;
    float m_relocateInterval = 2.0f;
    bool m_active = false;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_centre[4] = {};
    float m_moveStart[4] = {};
    float m_moveTarget[4] = {};
    float m_radius = 0.3f;
    float m_shownRadius = 0.3f;
    bool m_moving = false;
    bool m_pulsing = false;
    float m_moveTime = 0.0f;
    float m_pulseTime = 0.0f;
    float m_moveDuration = 1.5f;
    float m_pulseDuration = 0.4f;
    float m_pulseAmplitude = 0.05f;
    bool m_levelScaling = false;
    bool m_sideOffset = false;
    bool m_marker = false;
    bool m_scaleRadius = false;
    bool m_scaleInterval = false;
    float m_baseRadius = 2.2f;
    float m_baseInterval = 16.0f;
};
