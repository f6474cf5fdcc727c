#pragma once

// Start-up and shut-down of the 3D modules in their fixed order: the vertex
// element table, shader lighting, the instance depth-sort queue, the 3D shader
// parameters with the shadow techniques, the materials render manager with its
// "DEFAULT" renderer, and last the four UV transforms set to the identity.
// Shutdown undoes them in reverse order.
//
// Initialise() serves every 3D shader file with the graphics library's shader
// manager (the manager must be started); a test may hand its own shader
// services instead. Each Initialise is undone by one Shutdown.

#include <atomic>
#include <cstdint>

class Tav3dShaderBackend;
class Tav3dShaderManagerBackend;

namespace Tav3d {

// The compact-vertex option bit, read once when the vertex element table is
// filled at Initialise: normals, tangents and blend weights in four bytes.
// Off unless set.
void SetCompactVertices(bool on);
// With the shader manager's services, owned until Shutdown. Returns 1. The
// shadow, line, primitive and light-shaft programs are left for
// CreateLaterTechniques (or their first use), so that a start does not wait
// for them.
int32_t Initialise();
// With the caller's services, which must outlive Shutdown. Returns 1, or 0
// for no services. Every program is built here.
int32_t Initialise(Tav3dShaderBackend* backend);
// Builds the programs Initialise() left (nothing when none is pending). Any
// thread: each module's build holds the graphics device's lock, which hands a
// loading worker the GL context. A set `stop` (another thread may set it;
// looked at between the modules) leaves the rest unbuilt, as before the call.
void CreateLaterTechniques(const std::atomic<bool>* stop = nullptr);
void Shutdown();
// The services in use (null outside Initialise ... Shutdown).
Tav3dShaderBackend* GetShaderBackend();
// The shader manager's services when Initialise() made them, else null.
Tav3dShaderManagerBackend* GetShaderManagerBackend();

} // namespace Tav3d
