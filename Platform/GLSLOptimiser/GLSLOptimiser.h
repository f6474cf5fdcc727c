#pragma once

// Stand-in for the GLSL optimiser kit: a context for the OpenGL ES target, a
// preprocess-only call that expands the directives of one stage's GLSL ES
// 1.00 text, and an optimise call. Optimisation is not provided: the call
// answers a failed result, and callers keep the text they have.
//
// The preprocessor (glslang) allocates from its own pools, not through the
// engine's allocation hooks.

#include <cstdint>

namespace platform::glsl {

struct Context;
struct Result;

enum class Stage : int32_t { Vertex = 0, Pixel = 1 };

// Destroy with DeleteContext.
Context* CreateContext();
void DeleteContext(Context* context);

// Both return a result (never null) to free with DeleteResult.
Result* Preprocess(Context* context, Stage stage, const char* source);
Result* Optimise(Context* context, Stage stage, const char* source, uint32_t options);
void DeleteResult(Result* result);

bool Succeeded(const Result* result);
// NUL-terminated; empty on failure.
const char* Output(const Result* result);
const char* Log(const Result* result);

} // namespace platform::glsl
