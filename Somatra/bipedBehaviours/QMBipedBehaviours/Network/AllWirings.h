#pragma once

// Every wiring class and the whole WiringFor table, for the one place that
// builds the module tree (MyNetwork's constructor) and for tests that reach
// wirings directly. A wiring's own source includes its wiring header and the
// block headers of the modules it joins.

#include "QMBipedBehaviours/Network/Wirings.h"
#include "QMBipedBehaviours/Balance/BalanceWirings.h"
#include "QMBipedBehaviours/Balance/BodyFrameWirings.h"
#include "QMBipedBehaviours/Balance/BodySectionWirings.h"
#include "QMBipedBehaviours/Balance/StepWirings.h"
#include "QMBipedBehaviours/Behaviours/ObserveWirings.h"
#include "QMBipedBehaviours/Grab/ArmGrabWirings.h"
#include "QMBipedBehaviours/Grab/GrabWirings.h"
#include "QMBipedBehaviours/Hazard/HazardWirings.h"
#include "QMBipedBehaviours/Hazard/ShieldWirings.h"
#include "QMBipedBehaviours/HeadSpine/HeadWirings.h"
#include "QMBipedBehaviours/HeadSpine/LookWirings.h"
#include "QMBipedBehaviours/HeadSpine/SpineWirings.h"
#include "QMBipedBehaviours/Limbs/LimbMotionWirings.h"
#include "QMBipedBehaviours/Reach/ReachForBodyWirings.h"
#include "QMBipedBehaviours/Reach/ReachPoseWirings.h"
#include "QMBipedBehaviours/Reach/ReachSupportWirings.h"

namespace QMBipedBehaviours {
struct AllWiringsDeclared
{
};
} // namespace QMBipedBehaviours
