#pragma once

// The collect panel that floats next to a resource cart in the world, and the
// gain fly-ups ("common/generator_collect.swf"). Every call that touches the
// movie checks that it runs on the game's main thread and does nothing
// otherwise: the core items may call from elsewhere, and the kit movie is
// main-thread only. What the panel shows comes from the resource generators,
// reached through the Sources the panel is made with.

#include "SubScreen.h"
#include "TavString.h"

#include <cstdint>

class ScreenGeneratorCollect final : public SubScreen {
public:
    static constexpr const char* kClassName = "ScreenGeneratorCollect";

    // One resource record of a group, as the panel reads it.
    struct Resource {
        int64_t remainingSeconds = 0;  // negative once the timer ran out
        bool hasPending = false;       // an amount waits to be collected
        int32_t pendingAmount = 0;
        bool ready = false;            // produced and collectable now
    };
    // What the panel reads of the resource generators, the profile and the
    // device; the game implements it once, tests their own. IsMainThread may
    // be asked from any thread.
    class Sources {
    public:
        virtual ~Sources() = default;
        virtual bool IsMainThread() const = 0;
        // The cart upgrade.
        virtual bool OwnsItem(const char* name) const = 0;
        // False when the group holds no such record.
        virtual bool FindResource(int32_t group, const char* name, Resource* out) const = 0;
        virtual int32_t CoinValue(const char* name) const = 0;
        // Collects the group-0 record.
        virtual void Collect(const char* name) = 0;
        virtual void RequestSave() = 0;
        virtual bool IsLowEndDevice() const = 0;
    };
    // Not yet a listener. The sources the panel reads (null: none; every
    // caller on the main thread, no cart owned, no records, no coins, not a
    // low-end device) outlive the panel.
    explicit ScreenGeneratorCollect(Sources* sources);

    // Opens the panel for the cart of the resource when the player owns it.
    void Open(const TavStringT& resourceName);
    // Moves the panel to a screen position (open or not).
    void UpdatePosition(float x, float y);
    // Closes an open panel; off the main thread it stays open.
    void Close();
    // Null when the object does not exist.
    const TavStringT* GetResourceName() const;
    // A gain fly-up at a screen position; kind is "coins", "gem" or "xp".
    void ShowGain(float x, float y, int32_t amount, const TavStringT& kind);
    bool IsOpen() const { return m_open; }

    // The movie's "GeneratorCollect", "GeneratorClosed" and "GetCollectData"
    // (null when the panel shows no resource).
    void CollectPressed();
    void ClosedByMovie();
    void CollectData(platform::flashui::Movie* kitMovie, platform::flashui::Value* outResult) const;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnScreenClosed(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    bool OnMainThread() const;
    bool Find(int32_t group, const char* name, Resource* out) const;

    Sources* m_sources;
    bool m_open = false;
    TavStringT m_resourceName;
    SubScreenMovieObject m_movie;
    // The movie that reported the panel: the gain objects are made on it.
    TavScaleformMovie* m_engineMovie = nullptr;
};
