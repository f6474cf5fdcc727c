#pragma once

// ThoughtManager: now and then the character thinks of a training activity,
// shown for a few seconds as a small picture in a bubble beside its head
// (the punch bag, the trampoline, the tackle dummy, deflection; a victory
// after a won minigame). It times the thoughts, picks them, loads the
// picture and lays out the bubble in screen space at the head.
//
// The feature is switched by ThoughtsEnabled, off when the program starts
// and switched on by nothing: as shipped the timer runs and picks thoughts
// but no bubble is shown. A thought without a picture shows no bubble.
//
// Pictures are loaded and drawn through hooks the renderer side installs
// (none: nothing is loaded or drawn). One per character; main thread only.

#include "QMP/Vector3.h"

#include <cstdint>

// What the thoughts ask of their character.
class ThoughtCharacter {
public:
    virtual ~ThoughtCharacter() = default;
    // The kind of the character's running routine (-1: none).
    virtual int32_t CurrentRoutineKind() const = 0;
};

class ThoughtManager {
public:
    static constexpr float kThoughtInterval = 360.0f;
    static constexpr int32_t kTypeVictory = 5;
    static constexpr int32_t kNumTypes = 6;

    // The process-wide switch.
    static bool ThoughtsEnabled;

    // Where the bubble is drawn, implemented once by the game.
    class Display {
    public:
        virtual ~Display() = default;

        // A picture loaded from a bundle path (null: none), and its release.
        virtual void* LoadPicture(const char* path) = 0;
        virtual void ReleasePicture(void* picture) = 0;
        // The head's point in screen pixels (false when behind the camera)
        // and the camera's distance to it.
        virtual bool Project(const QMP::Vector3& point, float* outX, float* outY, float* outDistance) = 0;
        virtual float GetScreenWidth() = 0;
        // Draws the bubble's square (left, top, right, bottom pixels) with
        // the picture at an alpha.
        virtual void Draw(void* picture, float left, float top, float right, float bottom, float alpha) = 0;
    };
    // Not owned; it outlives its installation. Null: none, so no picture is
    // loaded and no bubble is drawn.
    static void SetDisplay(Display* display);

    // The bubble as drawn this frame.
    struct Bubble {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float alpha = 0.0f;
    };

    ThoughtManager() = default;
    ~ThoughtManager() { Shutdown(); }
    ThoughtManager(const ThoughtManager&) = delete;
    ThoughtManager& operator=(const ThoughtManager&) = delete;

    // `character` (not owned; it outlives the manager's use) answers the
    // running routine; null: none runs.
    void Initialise(const ThoughtCharacter* character);
    void Shutdown();
    void Update(float dt);
    // Shows the thought of the type at once (only while enabled).
    void ShowActivity(int32_t type);
    // The thought shown by the active character's manager (the minigame end
    // calls it with 5 after a win); nothing without one.
    static void SetActivity(int32_t type);
    // Lays out and draws the bubble for a head at `head` (the cowl); false
    // when nothing is drawn.
    bool Render(const QMP::Vector3& head, Bubble* outBubble = nullptr) const;
    // One of 0, 1, 2, 3, 3, 4 by a 16-bit draw.
    static int32_t PickRandomThought(uint32_t draw);
    // The picture of a type; null for none.
    static const char* PicturePath(int32_t type);

    int32_t GetThoughtType() const { return m_thoughtType; }
    bool IsShowing() const { return m_showing; }
    float GetDisplayTimeLeft() const { return m_displayTimeLeft; }
    float GetNextThoughtTimer() const { return m_nextThoughtTimer; }
    bool HasPicture() const { return m_picture != nullptr; }

private:
    void Show(int32_t type);
    void ShowThought(int32_t type);

    int32_t m_thoughtType = -1;
    bool m_showing = false;
    float m_displayTimeLeft = 0.0f;
    float m_nextThoughtTimer = kThoughtInterval;
    void* m_picture = nullptr;
    const ThoughtCharacter* m_character = nullptr;
};
