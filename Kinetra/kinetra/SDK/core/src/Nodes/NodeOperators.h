#pragma once

// Operator nodes: control-parameter values computed each frame from other
// control parameters (arithmetic, maths functions, noise, ramps, random
// values, rates of change, smoothing, Vector3 operations and a ray cast
// against the world). Each is an output control-parameter function, run at
// most once a frame per pin by KR::Network::updateOutputCPAttribute, plus an
// init-instance function for those that keep state. None queues tasks.
//
// Settings come from the node's ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF attribute
// (byte positions below count from the attribute's start); state lives in an
// ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE attribute in the node's bin. A missing
// input or definition leaves the output as it was.

#include "KR/NodeFunctions.h"

#include <cstdint>

namespace KR {

// Two inputs a, b; operation code at 32: 0 a*b, 1 a+b, 2 a/b (0 when b is 0),
// 3 a-b, 4 min, 5 max. The vector form works on x, y and z.
AttribData* nodeOperatorArithmeticOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorArithmeticOutputCPUpdateVector(NodeDef* nodeDef, uint16_t pin, Network* net);

// One input and constants (vector c at 16, code at 32, scalar k at 36).
AttribData* nodeOperatorOneInputArithmeticOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorOneInputArithmeticOutputCPUpdateVector(NodeDef* nodeDef, uint16_t pin, Network* net);

// Three floats to (x, y, z, 0); an unconnected input counts as 0.
AttribData* nodeOperatorFloatsToVector3OutputCPUpdateVector3(NodeDef* nodeDef, uint16_t pin, Network* net);

// sin, cos, tan, exp, log, sqrt, abs, asin and acos (clamped to [-1, 1]) by
// the code at 16.
AttribData* nodeOperatorFunctionOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);

// Table noise, triangle wave and sine shaping of the input by flags.
AttribData* nodeOperatorNoiseGenOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);

// A value that moves at a rate (optionally scaled by input 0), restarting
// from its initial value when the node was not updated last frame.
AttribData* nodeOperatorRampFloatOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);

// A multiply-with-carry random value in [minimum, maximum), drawn anew each
// interval.
void nodeOperatorRandomFloatInitInstance(NodeDef* nodeDef, Network* net);
AttribData* nodeOperatorRandomFloatOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net);

// Change of the input per second.
void nodeOperatorRateOfChangeFloatInitInstance(NodeDef* nodeDef, Network* net);
void nodeOperatorRateOfChangeVectorInitInstance(NodeDef* nodeDef, Network* net);
AttribData* nodeOperatorRateOfChangeFloat(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorRateOfChangeVector(NodeDef* nodeDef, uint16_t pin, Network* net);

// Critically damped or plain exponential smoothing towards the input.
void nodeOperatorSmoothDampFloatInitInstance(NodeDef* nodeDef, Network* net);
void nodeOperatorSmoothDampVectorInitInstance(NodeDef* nodeDef, Network* net);
AttribData* nodeOperatorSmoothFloatCriticallyDampFloat(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorSmoothFloatCriticallyDampVector(NodeDef* nodeDef, uint16_t pin, Network* net);

// Vector3 operations. These stamp all their pins with the current frame.
AttribData* nodeOperatorVector3AngleOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorVector3CrossProductOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorVector3DistanceOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorVector3DotOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);
AttribData* nodeOperatorVector3NormaliseOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);
void nodeOperatorVector3ToFloatsInitInstance(NodeDef* nodeDef, Network* net);
AttribData* nodeOperatorVector3ToFloatsOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);

// A ray cast through the network's character controller interface from a
// point in the character's frame: pins 0 distance (-1 for no hit), 1 hit
// position, 2 hit normal in the character's frame, 3 and 4 the slope angles
// in degrees.
void nodeOperatorRayCastInitInstance(NodeDef* nodeDef, Network* net);
AttribData* nodeOperatorRayCastOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net);

} // namespace KR
