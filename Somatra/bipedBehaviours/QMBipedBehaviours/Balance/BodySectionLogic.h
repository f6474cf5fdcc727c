#pragma once

// The brace chooser: which of a body section's two limbs brace against the
// current hazard. The section itself has no logic of its own; its wiring and
// its children do its work.


#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
namespace QMBipedBehaviours {

// Scores each limb that reported a brace state (importance not 0; the
// second counts both) by how close it points to its brace line, weighed by
// the limbs' share of the body's mass `totalMass` (kg), and selects every
// limb scoring at least 40 % of the best. With no state reported nothing is
// written (both flags stay cleared).
void chooseBraces(const BraceChooserFeedbackInputs& inputs, float totalMass, BraceChooserOutputs& outputs);

} // namespace QMBipedBehaviours
