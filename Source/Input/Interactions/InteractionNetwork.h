#pragma once

// The interactions' calls into the Tumbo's network by name: requests and
// float and vector control parameters. Each does nothing without a Tumbo, a
// network or the named node (a getter then answers 0).

#include "QMP/Vector3.h"

class Tumbo;

namespace InteractionNetwork {

void Request(Tumbo* tumbo, const char* name);
// Takes back a request that no state has acted on yet.
void Withdraw(Tumbo* tumbo, const char* name);
void SetFloat(Tumbo* tumbo, const char* name, float value);
float GetFloat(const Tumbo* tumbo, const char* name);
void SetVector(Tumbo* tumbo, const char* name, const QMP::Vector3& value);

} // namespace InteractionNetwork
