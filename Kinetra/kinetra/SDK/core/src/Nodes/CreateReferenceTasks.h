#pragma once

// Create-reference tasks: a node that only forwards an attribute makes its
// output a reference to its input (parameter 0 input, 1 output of the same
// semantic). The input is copied only when the output must outlive the frame
// while the input lives in the frame's temporary memory. One task per
// attribute type; one task ID per semantic. The duration event track set's
// task, which compacts its copy, lives with the duration-event tasks
// (KR/DurationEventTasks.h).

#include "KR/Dispatcher.h"

namespace KR {

void TaskCreateReferenceToInputAttribTypeUpdatePlaybackPos(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeUpdateSyncEventPlaybackPos(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypePlaybackPos(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeBool(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeTransformBuffer(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeTrajectoryDeltaTransform(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeTransform(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeSyncEventTrack(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeSampledEvents(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeUInt(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeFloat(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeVector3(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeVector4(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeFloatArray(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeUIntArray(Dispatcher::TaskParameters* parameters);
void TaskCreateReferenceToInputAttribTypeBoolArray(Dispatcher::TaskParameters* parameters);

} // namespace KR
