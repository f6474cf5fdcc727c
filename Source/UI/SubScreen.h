#pragma once

// The base of the UI parts that live in a movie file of their own and stay
// over the game view (camera button, currency, hint, inventory, main menu,
// quests, star progress, experience bar; the settings and generator-collect
// screens too). A flash-manager listener bound to one movie file: it follows
// that movie's activation with a shown flag and the OnShow and OnHide hooks.
// Each concrete class keeps its movie's object (a SubScreenMovieObject) and
// invokes the movie's functions through it. Main thread only.

#include "TavFlashManager.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <span>

class TavScaleformMovie;

class SubScreen : public TavFlashManagerListener {
public:
    // Copies the movie path ("Media/UI/Canvas/common/camera.swf"); not shown.
    explicit SubScreen(const char* moviePath);
    // Removes the object from the flash manager's listeners; the functions it
    // registered into movies call nothing from then on.
    ~SubScreen() override;
    SubScreen(const SubScreen&) = delete;
    SubScreen& operator=(const SubScreen&) = delete;

    // The movie path by the flash manager's name rule (extension ignored,
    // the rest compared with regard to case).
    int32_t IsMovieOfInterest(const TavStringT& movieName) override;
    // A sub-screen never follows a canvas screen.
    int32_t IsScreenOfInterest(const TavStringT& screenName) override;
    // Sets shown and calls OnShow when not shown.
    void OnMovieActivated(TavFlashManagerEvent& event) override;
    // Clears shown and calls OnHide when shown.
    void OnMovieDeactivated(TavFlashManagerEvent& event) override;

    virtual void OnShow() {}
    virtual void OnHide() {}

    const TavStringT& GetMoviePath() const { return m_moviePath; }
    bool IsShown() const { return (m_flags & 1u) != 0; }

    // The event's clip: looked up by its path in the kit movie when the event
    // still holds undefined (and stored there for the listeners after this
    // one). Undefined when there is nothing to look up.
    static const platform::flashui::Value& TakeClip(TavFlashManagerEvent& event);

    // What the full "GetTutorialData" answer reads of the tutorial and the
    // flow above the UI; each screen that gives it asks its own game.
    class TutorialState {
    public:
        virtual ~TutorialState() = default;
        virtual bool TutorialRunning() const = 0;
        // Flow events of the name current or queued.
        virtual int32_t CountFlowEvents(const char* name) const = 0;
    };

    // "GetTutorialData" answers, for the movie's callback to fill its result.
    // Full shape: undefined when no tutorial runs and fewer than two
    // "questintro" flow events are current or queued; otherwise an object
    // whose "neverShow" is the flag, or true when two or more such events.
    // No state: no tutorial, no events.
    static void AnswerTutorialDataFull(const TutorialState* state, TavScaleformMovie* movie,
                                       platform::flashui::Value* outResult, bool hiddenFlag);
    // Simple shape: always an object whose "neverShow" is the flag.
    static void AnswerTutorialDataSimple(TavScaleformMovie* movie, platform::flashui::Value* outResult,
                                         bool hiddenFlag);

private:
    TavStringT m_moviePath;
    uint8_t m_flags = 0;
};

// The movie object of one sub-screen. Invokes do nothing
// while it holds no object (before the first load, after a deactivation).
class SubScreenMovieObject {
public:
    void Set(const platform::flashui::Value& clip) { m_value = clip; }
    void Release() { m_value = platform::flashui::Value(); }
    bool IsSet() const { return !m_value.IsUndefined(); }
    const platform::flashui::Value& Get() const { return m_value; }
    // False (nothing invoked) without an object or when the movie lacks the
    // function.
    bool Invoke(const char* name, std::span<const platform::flashui::Value> args = {}) const;

private:
    platform::flashui::Value m_value;
};
