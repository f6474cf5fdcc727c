#pragma once

// Registration of the behaviour runtime's operator nodes with the animation
// runtime's manager: their attribute types (98 to 106), the hit message's
// data type (message type 101) and their node functions by name.

namespace KR {
struct Message;
}

namespace SR {

// The locate and dislocate of messages whose data needs neither: true.
bool emptyCallback(KR::Message* message);

// Call after KR::Manager::initLibrary.
void registerBehaviourOperatorAttribDataTypes();
void registerBehaviourOperatorNodeFns();

} // namespace SR
