#pragma once

// The yes/no questions the game's camera machines ask before they change
// state. A rule keeps no history and changes nothing; a transition takes
// its rules as a conjunction, each compared with its `expected` answer (set
// to false by a builder that wants the negation). Every missing piece of the
// world (no character, minigame, item, interaction or record) answers false;
// nothing is ever dereferenced that is not there. Each Create allocates
// with the camera memory id; the transition that holds a rule deletes it.
//
// The character is the world's first character, as the installed
// CameraGameView sees it.

#include "AI/FsmStateTransition.h"

#include <cstdint>

class CameraControllerFramer;
class CameraControllerPan;
class CameraGameView;
class Interaction;

class CameraFsmStateTransitionRule : public FsmStateTransitionRule {
public:
    // Never called by the camera; kept as the rules' extension points.
    virtual bool IsReady() { return true; }
    virtual void OnReset() {}
};

// Bit `flagIndex` of the character's primary animation-state flag set.
class CameraFsmStateTransitionRuleAnimation : public CameraFsmStateTransitionRule {
public:
    // No character, flagIndex -1: false until the builder fills both.
    // `game` (not owned) is asked for the character's flags.
    static CameraFsmStateTransitionRuleAnimation* Create(const CameraGameView& game);
    explicit CameraFsmStateTransitionRuleAnimation(const CameraGameView& inGame) : game(inGame) {}
    bool Evaluate() override;

    const CameraGameView& game;

    // Whether a character was registered when the rule was built; a rule
    // built without one stays false for its whole life.
    bool hasCharacter = false;
    int32_t flagIndex = -1;
};

// The framer's newest primary record belongs to an interaction.
class CameraFsmStateTransitionRuleInteraction : public CameraFsmStateTransitionRule {
public:
    static CameraFsmStateTransitionRuleInteraction* Create(CameraControllerFramer* framer);
    explicit CameraFsmStateTransitionRuleInteraction(CameraControllerFramer* inFramer) : framer(inFramer) {}
    bool Evaluate() override;
    // The interaction of the framer's newest primary record, or null.
    static Interaction* GetNewestInteraction(const CameraControllerFramer* framer);

    CameraControllerFramer* framer;
};

// ... and that interaction holds a part of a character.
class CameraFsmStateTransitionRuleInteractionCharacter : public CameraFsmStateTransitionRuleInteraction {
public:
    static CameraFsmStateTransitionRuleInteractionCharacter* Create(CameraControllerFramer* framer);
    using CameraFsmStateTransitionRuleInteraction::CameraFsmStateTransitionRuleInteraction;
    bool Evaluate() override;
};

// ... and that interaction holds the active minigame's item.
class CameraFsmStateTransitionRuleInteractionMinigameItem : public CameraFsmStateTransitionRuleInteraction {
public:
    static CameraFsmStateTransitionRuleInteractionMinigameItem* Create(CameraControllerFramer* framer,
                                                                      const CameraGameView& game);
    CameraFsmStateTransitionRuleInteractionMinigameItem(CameraControllerFramer* inFramer, const CameraGameView& inGame)
        : CameraFsmStateTransitionRuleInteraction(inFramer), game(inGame)
    {
    }
    bool Evaluate() override;

    const CameraGameView& game;
};

// The pan controller holds a pan source.
class CameraFsmStateTransitionRulePan : public CameraFsmStateTransitionRule {
public:
    static CameraFsmStateTransitionRulePan* Create(CameraControllerPan* pan);
    explicit CameraFsmStateTransitionRulePan(CameraControllerPan* inPan) : pan(inPan) {}
    bool Evaluate() override;

    CameraControllerPan* pan;
};

// The character's current routine is of the kind.
class CameraFsmStateTransitionRuleRoutine : public CameraFsmStateTransitionRule {
public:
    static CameraFsmStateTransitionRuleRoutine* Create(const CameraGameView& game, int32_t routineKind);
    CameraFsmStateTransitionRuleRoutine(const CameraGameView& inGame, int32_t kind) : game(inGame), routineKind(kind) {}
    bool Evaluate() override;

    const CameraGameView& game;
    int32_t routineKind;
};

// The active minigame is of the type (0: none is active).
class CameraFsmStateTransitionRuleMinigame : public CameraFsmStateTransitionRule {
public:
    static CameraFsmStateTransitionRuleMinigame* Create(const CameraGameView& game, int32_t minigameType);
    CameraFsmStateTransitionRuleMinigame(const CameraGameView& inGame, int32_t type) : game(inGame), minigameType(type)
    {
    }
    bool Evaluate() override;

    const CameraGameView& game;
    int32_t minigameType;
};

// The character walks to a shown navigation destination: its navigator
// neither stopped nor arrived, the destination marker active, and the
// locomotion or to-locomotion flag set in its combined flag set.
class CameraFsmStateTransitionRuleNavigation : public CameraFsmStateTransitionRule {
public:
    static CameraFsmStateTransitionRuleNavigation* Create(const CameraGameView& game);
    explicit CameraFsmStateTransitionRuleNavigation(const CameraGameView& inGame) : game(inGame) {}
    bool Evaluate() override;

    const CameraGameView& game;
};
