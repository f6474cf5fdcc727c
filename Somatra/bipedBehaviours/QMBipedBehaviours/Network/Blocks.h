#pragma once

// The data blocks of the biped network's modules that are copied as whole
// records: into and out of state buffers, and wherever a module passes one
// by value. Members are named by their place (m0, m1, ...) until the module
// logic that fills and reads them names them; kinds, counts and order are
// fixed here. Each block copies member by member (its implicit copy), bools
// as bools, and lists its flag bytes through forEachFlag so that a stored
// block read back from outside is checked before it is taken.
//
// This header gathers every block header, for code that handles the whole
// network's blocks (building the tree, tests); a module's logic includes
// only the block headers of the modules it reads.

#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Balance/CoreBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Environment/SceneProbes.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
