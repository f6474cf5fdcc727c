// The routine classes of the kinds, and the order they are made in.

#include "RoutineFactory.h"

#include "FightingRoutines.h"
#include "Routine_BallTap.h"
#include "Routine_BeingTickled.h"
#include "Routine_BucketOnHead.h"
#include "Routine_Deflect.h"
#include "Routine_Customize.h"
#include "Routine_Exercise.h"
#include "Routine_HighFive.h"
#include "Routine_Idle.h"
#include "Routine_InterestingObject.h"
#include "Routine_Investigate.h"
#include "Routine_Occasions.h"
#include "Routine_ObjectInteract.h"
#include "Routine_OnHighPlace.h"
#include "Routine_Panic.h"
#include "Routine_Recovery.h"
#include "Routine_ScrubFloor.h"
#include "Routine_Skating.h"
#include "Routine_Sleep.h"
#include "Routine_Sneeze.h"
#include "Routine_Sparring.h"
#include "Routine_Trampoline.h"

// Three things have to agree when a kind is added: this list, a case in CreateOwn, and
// kNumRoutines, which sets the array's length. CreateRoutines walks the list from front to back,
// so a kind's place here decides when it registers, whatever its number is.
const std::array<int32_t, AIDirector::kNumRoutines>& RoutineFactory::Order()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so callers may keep the returned reference. One entry too many does not compile, but one too
    // few does: std::array fills the missing tail with zeros, and CreateRoutines would then ask
    // for kind 0 in that slot.
    static const std::array<int32_t, AIDirector::kNumRoutines> kOrder = {
        RoutineKind::kIdle,
        RoutineKind::kPanic,
        RoutineKind::kPunchBag,
        RoutineKind::kTrampoline,
        RoutineKind::kDummy,
        RoutineKind::kHitDynamicObject,
        RoutineKind::kDeflect,
        RoutineKind::kBallTap,
        RoutineKind::kSparring,
        RoutineKind::kSleep,
        RoutineKind::kEnterWorld,
        RoutineKind::kOpenFloorTraining,
        RoutineKind::kMeditate,
        RoutineKind::kScrubFloor,
        RoutineKind::kCelebrate,
        RoutineKind::kInterestingObject,
        RoutineKind::kHighFive,
        RoutineKind::kPressups,
        RoutineKind::kTapScreen,
        RoutineKind::kBored,
        RoutineKind::kInvestigate,
        RoutineKind::kSneeze,
        RoutineKind::kObjectInteract,
        RoutineKind::kOnHighPlace,
        RoutineKind::kCustomize,
        RoutineKind::kBucketOnHead,
        RoutineKind::kYoga,
        RoutineKind::kBackflip,
        RoutineKind::kCustomBehaviour,
        RoutineKind::kSkating,
        RoutineKind::kBeingTickled,
        RoutineKind::kRecovery,
    };
    return kOrder;
}

// The pointers CreateOwn returns are dropped here, so registration is what ties the routines to
// the director. A null is dropped too: a kind listed in Order without a case in CreateOwn would be
// passed over with no message. Nothing checks for routines already made, so a second call makes a
// second set.
void RoutineFactory::CreateRoutines(AIDirector& director)
{
    // Each routine registers itself with the director as it is made.
    for (const int32_t kind : Order())
        CreateOwn(director, kind);
}

Routine* RoutineFactory::CreateOwn(AIDirector& director, int32_t kind) const
{
    // The switch is on a plain int32_t, so the compiler does not warn about a kind that has no
    // case.
    switch (kind) {
    case RoutineKind::kIdle:
        return new Routine_Idle(director, 10.0f);
    case RoutineKind::kRecovery:
        return new Routine_Recovery(director);
    case RoutineKind::kSneeze:
        return new Routine_Sneeze(director);
    case RoutineKind::kYoga:
        return new Routine_Yoga(director);
    case RoutineKind::kMeditate:
        return new Routine_Meditate(director);
    case RoutineKind::kOpenFloorTraining:
        return new Routine_OpenFloorTraining(director);
    case RoutineKind::kPressups:
        return new Routine_Pressups(director);
    case RoutineKind::kScrubFloor:
        return new Routine_ScrubFloor(director);
    case RoutineKind::kHighFive:
        return new Routine_HighFive(director);
    case RoutineKind::kTapScreen:
        return new Routine_TapScreen(director);
    case RoutineKind::kSleep:
        return new Routine_Sleep(director);
    case RoutineKind::kInvestigate:
        return new Routine_Investigate(director);
    case RoutineKind::kBeingTickled:
        return new Routine_BeingTickled(director);
    case RoutineKind::kBackflip:
        return new Routine_Backflip(director);
    case RoutineKind::kCustomBehaviour:
        return new Routine_CustomBehaviour(director);
    case RoutineKind::kPunchBag:
        // Routines that act through a world get the factory's whole record, not one world out of
        // it. Routine_BallTap keeps a reference to the record and reads its field at each use, so
        // a world filled in after creation still reaches it, and the factory has to outlive the
        // routine.
        return new Routine_PunchBag(director, worlds);
    case RoutineKind::kDummy:
        return new Routine_Dummy(director, worlds);
    case RoutineKind::kHitDynamicObject:
        return new Routine_HitDynamicObject(director, worlds);
    case RoutineKind::kTrampoline:
        return new Routine_Trampoline(director, worlds);
    case RoutineKind::kDeflect:
        return new Routine_Deflect(director, worlds);
    case RoutineKind::kEnterWorld:
        return new Routine_EnterWorld(director);
    case RoutineKind::kBored:
        return new Routine_Bored(director);
    case RoutineKind::kCelebrate:
        return new Routine_Celebrate(director);
    case RoutineKind::kSkating:
        return new Routine_Skating(director, worlds);
    case RoutineKind::kSparring:
        return new Routine_Sparring(director, worlds);
    case RoutineKind::kBallTap:
        return new Routine_BallTap(director, worlds);
    case RoutineKind::kBucketOnHead:
        return new Routine_BucketOnHead(director, worlds);
    case RoutineKind::kOnHighPlace:
        return new Routine_OnHighPlace(director);
    case RoutineKind::kPanic:
        return new Routine_Panic(director);
    case RoutineKind::kObjectInteract:
        return new Routine_ObjectInteract(director);
    case RoutineKind::kInterestingObject:
        return new Routine_InterestingObject(director);
    case RoutineKind::kCustomize:
        return new Routine_Customize(director);
    default:
        // All 32 kinds in Order have a case above, so CreateRoutines does not come here. Another
        // caller has to test for null.
        return nullptr;
    }
}
