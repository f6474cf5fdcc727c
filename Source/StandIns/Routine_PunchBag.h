#pragma once

// Stand-in for Routine_PunchBag until the system is built. The change that
// builds the system deletes this file.

class DynamicObject;

namespace AIDirector {
struct RoutineStandIn;
}

namespace Routine_PunchBag {
// A candidate bag in use or with more than two contacts; null when none.
DynamicObject* FindActivePunchBag(const AIDirector::RoutineStandIn* routine);
} // namespace Routine_PunchBag
