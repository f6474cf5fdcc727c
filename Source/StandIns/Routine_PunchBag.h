#pragma once

// Stand-in for Routine_PunchBag until the system is built. The change that
// builds the system deletes this file.

class DynamicObject;

namespace AIDirectorStandIn {
struct RoutineStandIn;
}

namespace Routine_PunchBag {
// A candidate bag in use or with more than two contacts; null when none.
DynamicObject* FindActivePunchBag(const AIDirectorStandIn::RoutineStandIn* routine);
} // namespace Routine_PunchBag
