/*
 * Declares the audio event ids, the tables that list them, and the names of sound categories. Code
 * that knows its event uses a constant directly; code that goes through all of them uses kNames
 * and GetAll with an index from 0 to kCount - 1. Ids are hashes while category names stay strings,
 * so one cannot stand in for the other. The ids are only declared here, so the program has one
 * object of each.
 */
#pragma once

// The ids of the audio events game code plays, and the names of the sound
// designer's categories. The ids key the "EVENT" and "TAG" entries of the
// event lists; "Default" is also the id of every object's default container.

#include "TavHashId.h"

#include <cstdint>

namespace AudioEventIds {

// Every id, in the order kNames lists their names.
extern const TavHashId Default;
// A new id needs its declaration here, its definition, its name in kNames and its address in
// GetAll, the last two at the same position, and kCount raised by one. Without extern, each file
// that includes this would need its own copy of the constant.
extern const TavHashId Voice;
extern const TavHashId Ambience;
extern const TavHashId BalloonDeflateLong;
extern const TavHashId BalloonDeflateShort;
extern const TavHashId BalloonInflate;
extern const TavHashId BalloonPop;
extern const TavHashId BalloonTie;
extern const TavHashId BellRing;
extern const TavHashId Bounce;
extern const TavHashId Crank;
extern const TavHashId CrankSpin;
extern const TavHashId Creak;
extern const TavHashId Collected;
extern const TavHashId CollisionAttack;
extern const TavHashId CollisionGround;
extern const TavHashId CollisionTumbo;
extern const TavHashId CollisionTumboFall;
extern const TavHashId CollisionTumboLand;
extern const TavHashId CollisionObject;
extern const TavHashId Created;
extern const TavHashId CollisionSlide;
// Names as general as Destroy, Open and Created can clash with others, so write them with their
// namespace.
extern const TavHashId Destroy;
extern const TavHashId Footstep;
extern const TavHashId FootstepLeft;
extern const TavHashId FootstepOld;
extern const TavHashId FootstepRight;
extern const TavHashId Fired;
extern const TavHashId Hammerspace;
extern const TavHashId IceSkateStep;
extern const TavHashId IceSkateStepPose1;
extern const TavHashId IceSkateStepPose2;
extern const TavHashId HiFive;
extern const TavHashId InteractionProd;
extern const TavHashId ObjectDropped;
extern const TavHashId Open;
extern const TavHashId Produce;
extern const TavHashId PurchaseCash;
extern const TavHashId Rotate;
extern const TavHashId Squeak;
extern const TavHashId Scrub;
extern const TavHashId StateActionIdle;
extern const TavHashId StateActionGoToTarget;
extern const TavHashId TapScreen;
extern const TavHashId TurnedOff;
extern const TavHashId TurnedOn;
extern const TavHashId VoTumboAttack;
extern const TavHashId VoTumboAttackSkill1;
extern const TavHashId VoTumboAttackSkill2;
extern const TavHashId VoTumboAttackSkill3;
extern const TavHashId VoTumboAttackDreaming;
extern const TavHashId VoTumboAttackPullback;
extern const TavHashId VoTumboLand;
extern const TavHashId VoTumboLaughterLow;
extern const TavHashId VoTumboLaughterHigh;
extern const TavHashId VoTumboPostLaughterHigh;
extern const TavHashId VoTumboPostLaughterLow;
extern const TavHashId VoTumboPostLaughterRun;
extern const TavHashId VoTumboPostSneeze;
extern const TavHashId VoTumboPreSneeze1;
extern const TavHashId VoTumboPreSneeze2;
extern const TavHashId VoTumboPreSneeze3;
extern const TavHashId VoTumboPreSneeze4;
extern const TavHashId VoTumboSneeze;
extern const TavHashId VoTumboSneezeCatch;
extern const TavHashId VoTumboSnoreBreatheIn;
extern const TavHashId VoTumboSnoreBreatheOut;
extern const TavHashId VoTumboStroked;
extern const TavHashId VoTumboWakeUp;
extern const TavHashId VoTumboYawn;
extern const TavHashId XpOrbCollected;
extern const TavHashId XpOrbCreated;
extern const TavHashId XpOrbSeeking;
extern const TavHashId BeltPresentationMusic;
extern const TavHashId LevelUpPopup;
extern const TavHashId MasteredPopup;
extern const TavHashId NewMovePopup;
extern const TavHashId BELTAPPEAR;
extern const TavHashId CAMERASHUTTER;
extern const TavHashId DRAWCLOSE;
extern const TavHashId CHANGECLOTHING;
extern const TavHashId CHESTCREAKOPEN;
extern const TavHashId MINIGAMESTART;
extern const TavHashId MINIGAMESTART_UI;
extern const TavHashId DRAWSOPEN;
extern const TavHashId POTIONCANCEL;
extern const TavHashId POTIONOPEN;
extern const TavHashId QMPURCHASE;
// Equal in value to QMPURCHASE; only its position differs, so comparing ids cannot tell which of
// the two was used.
extern const TavHashId QMPURCHASE2;
extern const TavHashId SCREENTAP;
extern const TavHashId SCROLL;
extern const TavHashId WORLDCLEAR;
extern const TavHashId WORKBENCHFINISHREPAIR;
extern const TavHashId WORKBENCHSTARTREPAIR;
extern const TavHashId DUSTINSTANCES;

// Sets the size of both tables. It counts "QMPURCHASE" twice, so the 95 positions hold 94
// different names.
inline constexpr int32_t kCount = 95;
// The names, in id order ("QMPURCHASE" twice: two constants share the name).
extern const char* const kNames[kCount];
// The ids in the same order.
const TavHashId* const* GetAll();

// Not an event id: the name of the shared ambience.
inline constexpr const char* kAmbienceShared = "AmbienceShared";

} // namespace AudioEventIds

namespace AudioCategoryNames {
// AudioCategories matches names by exact case, so "ambience" and "SFX" must be passed just as
// spelled here. The event id Ambience, hashed from a capitalised string, is not this category.
inline constexpr const char* kAmbience = "ambience";
inline constexpr const char* kMusic = "music";
inline constexpr const char* kSfx = "SFX";
inline constexpr const char* kUi = "UI";
inline constexpr const char* kVoTumbo = "VO_Tumbo";
} // namespace AudioCategoryNames
