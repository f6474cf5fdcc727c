#pragma once

// Stand-ins for the screens and systems that show the flow event kinds (the
// level-up, mastered, environment, session-end, belt, quest, photo, sleep,
// cut-scene, picture and promotion screens, the coin shop, the experience
// orbs, the variation tracker's high five, the smoke and mentor starts and
// the level-up checks). Each callback records "FlowScreen::<what>(<event
// name>)"; the is-finished answer is standins::GetAnswers().flowEventsFinish.
// The real screens replace these callbacks in the factories.

class FlowEvent;

namespace FlowScreenStandIn {

void Start(FlowEvent* event, void* userData);
void Finish(FlowEvent* event, void* userData);
void Interrupt(FlowEvent* event, void* userData);
void Resume(FlowEvent* event, void* userData);
bool IsFinished(FlowEvent* event, void* userData);

} // namespace FlowScreenStandIn
