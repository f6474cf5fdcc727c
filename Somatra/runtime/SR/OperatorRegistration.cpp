/*
 * Fills the manager's tables with what the behaviour operators need: attribute types with the
 * functions that fix up their stored data, the hit message type, and the node functions under
 * their own names. The two registration functions do not depend on each other's results here, but
 * both write to the manager and so need it initialised first. A new operator needs an entry for
 * each attribute type and for each callback it has.
 */
#include "SR/OperatorRegistration.h"

#include "SR/HitMessage.h"
#include "SR/OperatorApplyImpulse.h"
#include "SR/OperatorContactReporter.h"
#include "SR/OperatorHit.h"
#include "SR/OperatorOrientationInFreefall.h"
#include "SR/OperatorPhysicalConstraint.h"
#include "SR/OperatorRollDownStairs.h"

#include "KR/Manager.h"

namespace SR {

// Reports success without looking at the message, so a null pointer is accepted too.
bool emptyCallback(KR::Message*)
{
    return true;
}

void registerBehaviourOperatorAttribDataTypes()
{
    using KR::Manager;
    // Definitions bring their own locate, and the two shown for the constraint and the stairs
    // check the stored size first. The matching dislocate is mostly the base one.
    Manager::registerAttribDataType(kAttribTypeOperatorHitDef, "ATTRIB_TYPE_OPERATOR_HIT_DEF",
                                    AttribDataOperatorHitDef::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorHitState, "ATTRIB_TYPE_OPERATOR_HIT_STATE",
                                    KR::AttribData::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorRollDownStairsDef, "ATTRIB_TYPE_OPERATOR_ROLLDOWNSTAIRS_DEF",
                                    AttribDataOperatorRollDownStairsDef::locate, KR::AttribData::dislocate, nullptr);
    // The only type here with a dislocate of its own; the others use the base version or none.
    Manager::registerAttribDataType(kAttribTypeOperatorContactReporterDef, "ATTRIB_TYPE_OPERATOR_CONTACTREPORTER_DEF",
                                    AttribDataOperatorContactReporterDef::locate,
                                    AttribDataOperatorContactReporterDef::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorApplyImpulseDef, "ATTRIB_TYPE_OPERATOR_APPLYIMPULSE_DEF",
                                    AttribDataOperatorApplyImpulseDef::locate, KR::AttribData::dislocate, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorPhysicalConstraintDef,
                                    "ATTRIB_TYPE_OPERATOR_PHYSICALCONSTRAINT_DEF",
                                    AttribDataOperatorPhysicalConstraintDef::locate, KR::AttribData::dislocate,
                                    nullptr);
    // Never stored in an asset: nothing to locate.
    Manager::registerAttribDataType(kAttribTypeOperatorPhysicalConstraintState,
                                    "ATTRIB_TYPE_OPERATOR_PHYSICALCONSTRAINT_STATE", nullptr, nullptr, nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorOrientationInFreefallDef,
                                    "ATTRIB_TYPE_OPERATOR_ORIENTATIONINFREEFALL_DEF",
                                    AttribDataOperatorOrientationInFreefallDef::locate, KR::AttribData::dislocate,
                                    nullptr);
    Manager::registerAttribDataType(kAttribTypeOperatorOrientationInFreefallState,
                                    "ATTRIB_TYPE_OPERATOR_ORIENTATIONINFREEFALL_STATE",
                                    AttribDataOperatorOrientationInFreefallState::locate, KR::AttribData::dislocate,
                                    nullptr);
    // The same callback serves as both locate and dislocate, as the hit message's data needs no
    // fixing up.
    Manager::registerMessageDataType(kMessageTypeHit, emptyCallback, emptyCallback);
}

// Each string repeats the function's name exactly. Keep the two in step when renaming, since the
// name is what the function is registered under.
void registerBehaviourOperatorNodeFns()
{
    using KR::Manager;
    Manager::registerOutputCPTask(nodeOperatorApplyImpulseOutputCPUpdate, "nodeOperatorApplyImpulseOutputCPUpdate");
    Manager::registerInitNodeInstanceFn(nodeOperatorContactReporterInitInstance,
                                        "nodeOperatorContactReporterInitInstance");
    Manager::registerOutputCPTask(nodeOperatorContactReporterOutputCPUpdate,
                                  "nodeOperatorContactReporterOutputCPUpdate");
    Manager::registerInitNodeInstanceFn(nodeOperatorHitInitInstance, "nodeOperatorHitInitInstance");
    Manager::registerOutputCPTask(nodeOperatorHitOutputCPUpdate, "nodeOperatorHitOutputCPUpdate");
    // The hit operator is the only one here that also takes messages, so it has a handler besides
    // its init and update functions.
    Manager::registerMessageHandlerFn(nodeOperatorHitMessageHandler, "nodeOperatorHitMessageHandler");
    Manager::registerInitNodeInstanceFn(nodeOperatorOrientationInFreefallInitInstance,
                                        "nodeOperatorOrientationInFreefallInitInstance");
    Manager::registerOutputCPTask(nodeOperatorOrientationInFreefallOutputCPUpdate,
                                  "nodeOperatorOrientationInFreefallOutputCPUpdate");
    // No init function goes with this one, because its state is created during the first update.
    Manager::registerOutputCPTask(nodeOperatorPhysicalConstraintOutputCPUpdate,
                                  "nodeOperatorPhysicalConstraintOutputCPUpdate");
    // The only delete function registered here: this operator owns a physics joint, which has to
    // be released along with the instance.
    Manager::registerDeleteNodeInstanceFn(nodeOperatorPhysicalConstraintOutputDeleteInstance,
                                          "nodeOperatorPhysicalConstraintOutputDeleteInstance");
    // The stairs operator registers an update alone; it computes its outputs afresh each time and
    // keeps no state between frames.
    Manager::registerOutputCPTask(nodeOperatorRollDownStairsOutputCPUpdate,
                                  "nodeOperatorRollDownStairsOutputCPUpdate");
}

} // namespace SR
