#pragma once

// Control-parameter nodes: one value of one type on output pin 0, which the
// network's owner sets. The init functions create it from the definition's
// default (anim set 0) with a permanent pin (no output function is called
// for it). The emitted variants take their value each frame from the first
// of their children, in definition order, that was updated this frame: the
// child's pin named by the input connection of the same index. A child whose
// pin yields nothing ends the search; with no child updated the value stays.

#include "KR/NodeFunctions.h"

namespace KR {

void nodeControlParamBoolInitInstance(NodeDef* nodeDef, Network* net);
void nodeControlParamUIntInitInstance(NodeDef* nodeDef, Network* net);
void nodeControlParamIntInitInstance(NodeDef* nodeDef, Network* net);
void nodeControlParamFloatInitInstance(NodeDef* nodeDef, Network* net);
void nodeControlParamVector3InitInstance(NodeDef* nodeDef, Network* net);
void nodeControlParamVector4InitInstance(NodeDef* nodeDef, Network* net);

AttribData* nodeControlParamBoolEmittedCPUpdateBool(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeControlParamUIntEmittedCPUpdateUInt(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeControlParamIntEmittedCPUpdateInt(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeControlParamFloatEmittedCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);
// Copies x, y, z; the fourth component becomes 0.
AttribData* nodeControlParamVector3EmittedCPUpdateVector3(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeControlParamVector4EmittedCPUpdateVector4(NodeDef* nodeDef, uint16_t pin, Network* net);

} // namespace KR
