#pragma once

// The gesture dispatch: turns a decided finger into at most one interaction
// (a placement, a prod or a grab of the Tumbo, an object's prod or drag, a
// balloon, the camera), installed at once in the touch manager. The
// composition makes one over the game's answers (InteractionGame) and its
// balloon world and sets it as the interaction list's handler of decided
// fingers; the tutorial's tap and hold permissions are the list's
// questions.

#include "InteractionList.h"

class DynamicObject;
class ExtendedTouchEvent;
class Interaction;
struct TouchHitRecord;

namespace InteractionBalloons {
class World;
}
namespace InteractionGame {
class World;
}

class GestureDispatch final : public InteractionList::GestureHandler {
public:
    // `game` and `balloons` (not owned) outlive the dispatch and every
    // interaction it makes, each of which is handed `game` (and a balloon
    // one `balloons`). The game hears each permitted tap before it is
    // dispatched.
    GestureDispatch(InteractionGame::World& game, InteractionBalloons::World& balloons);

    // True when an interaction was installed or the gesture was consumed.
    bool CreateInteractionFromTapGesture(ExtendedTouchEvent* touch);
    bool CreateInteractionFromHoldGesture(ExtendedTouchEvent* touch);
    bool ProcessGestureForBalloonInteraction(ExtendedTouchEvent* touch);
    // The interaction an object makes for a finger (a tap's prod, a hold's
    // drag, by object kind; a hold's carry of a full balloon); null when it
    // makes none. The caller installs it.
    Interaction* GetObjectInteraction(DynamicObject* object, const TouchHitRecord& record, ExtendedTouchEvent* touch);

    void OnTap(ExtendedTouchEvent* touch) override { CreateInteractionFromTapGesture(touch); }
    void OnHold(ExtendedTouchEvent* touch) override { CreateInteractionFromHoldGesture(touch); }
    bool TapAllowed() const override;
    bool HoldAllowed() const override;
    void BeforeTap() override;

private:
    // The hold's last resort: the deflect swipe, the camera, the balloon.
    bool HoldFallback(ExtendedTouchEvent* touch);

    InteractionGame::World& m_game;
    InteractionBalloons::World& m_balloons;
};
