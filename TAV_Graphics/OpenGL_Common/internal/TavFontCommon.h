#pragma once

// Private to TavGraphicsGL: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavGraphicsGL
#error "an internal header of TavGraphicsGL: include its public headers instead"
#endif

// The font module's shared shader objects, for the draw system's text batch.

struct TavShaderParameterInternal;
struct TavShaderSamplerInternal;

namespace tavfont {

// "FontTexture" (0) or "FontTextureMulti" (1); null before InitialiseCommon.
TavShaderSamplerInternal* Sampler(int index);
// "FontTextureScale": the page's texel size.
TavShaderParameterInternal* TextureScale();
// "g_viewProjection" of the font shader.
TavShaderParameterInternal* ViewProjection();

} // namespace tavfont
