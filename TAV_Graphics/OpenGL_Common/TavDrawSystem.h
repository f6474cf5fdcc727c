#pragma once

// Screen-space geometry built on the CPU every frame: 2D strips, bitmap-font
// glyph quads and particles. Everything goes through the device's one
// memory-only shared vertex buffer and its immediate-draw state: a caller
// picks a vertex size and a primitive type, writes vertices into the locked
// shared buffer and DrawImmediate issues the draw.
//
// Strip coordinates are pixels of the current viewport, (0, 0) the top-left
// corner. Internally they become the draw system's 2D space, x' = 1 - 2x / W
// and y' = H / W - 2y / W, which the 2D projection (diagonal -1, W / H, 1, 1
// on screen targets, -1, -W / H, 1, 1 off screen) takes to clip space.
//
// Main (rendering) thread only, inside the frame's graphics critical section.

#include <cstdint>

class TavFont;
class TavIndexBuffer;
class TavTexture;
struct TavShaderSamplerInternal;

class TavDrawSystem {
public:
    // Primitive types of the immediate-draw state.
    enum : int32_t {
        kPoints = 0,
        kLines = 1,
        kLineStrip = 3,
        kTriangles = 4,
        kTriangleStrip = 5,
        kTriangleFan = 6,
        kQuads = 7, // GL_TRIANGLES through the shared quad index buffer
        kNothing = 8,
        // GL_TRIANGLES through the draw system's strip-quad index buffer:
        // each four vertices are the two triangles a four-vertex strip of
        // them makes, in the strip's order.
        kStripQuads = 9,
    };

    static constexpr int32_t kStripVertexBytes = 36;
    static constexpr int32_t kGlyphVertexBytes = 48;
    // The shared vertex buffer's bytes, and the most strip vertices it holds.
    static constexpr int32_t kSharedBufferBytes = 81984 * 16;
    static constexpr int32_t kMaxStripVertices = kSharedBufferBytes / kStripVertexBytes;
    // Glyph quads per draw: the quad index buffer covers 4096 quads, fewer
    // than the 6832 the shared buffer would hold.
    static constexpr int32_t kMaxGlyphsPerDraw = 4096;

    // ---- resources ----
    static void CreateResources();
    static void ReleaseResources();
    static uint8_t AreResourcesReady();
    static void CreateTextResources();
    static void ReleaseTextResources();
    static uint8_t AreTextResourcesReady();
    // Sampler 0 ("texTexture") or 1 ("texTexture2") of the draw techniques.
    static TavShaderSamplerInternal* GetSampler(int32_t index);

    // ---- strips ----
    // Draws a triangle strip given in pixels. Any array may be null: 0 is
    // used, or opaque white for a missing colour array. Colours are four
    // floats (red, green, blue, alpha) per vertex. Projection mode 1 maps the
    // screen's pixels whatever the viewport; other modes the viewport's.
    // blendType (1 to 15) picks the two-texture technique. More than
    // kMaxStripVertices vertices is a programming error (fatal stop).
    static void DrawStrip2D(int32_t vertexCount, const float* x, const float* y, float z, int32_t projectionMode,
                            const float* colours, const float* u, const float* v, TavTexture* texture,
                            uint8_t textureClamped, const float* colours2, const float* u2, const float* v2,
                            TavTexture* texture2, uint8_t texture2Clamped, int32_t blendType);

    // Draws `quadCount` four-vertex strips (x, y, colours, u and v hold four
    // entries a quad, in strip order) in one draw, as DrawStrip2D with one
    // texture and blend type 1 would draw each of them in turn: the same
    // triangles, in the same order. At most kMaxStripQuads quads.
    static constexpr int32_t kMaxStripQuads = 4096;
    static void DrawStripQuads2D(int32_t quadCount, const float* x, const float* y, float z, int32_t projectionMode,
                                 const float* colours, const float* u, const float* v, TavTexture* texture,
                                 uint8_t textureClamped);

    // Draws once with a new plain texture (colour writes off) so that GL
    // allocates it before its first real use. Nothing happens until the
    // strip resources and the 2D shaders exist.
    static void DrawTextureAllocation(TavTexture* texture);

    // ---- the immediate-draw state ----
    // Sets the state and locks the shared buffer; answers the write pointer.
    static void* BeginImmediate(int32_t primitiveType, int32_t vertexSize, int32_t vertexCount);
    // Draws the shared buffer's vertices with the state, then empties it. An
    // unknown primitive type is a programming error (fatal stop).
    static void DrawImmediate();
    // DrawImmediate in parts, for several draws from one upload: Upload sends
    // the shared buffer's vertices; DrawImmediateRange draws a range of them
    // with the state then in place (any primitive type but the two indexed
    // quad types), DrawImmediateIndexed the triangles of a range of the
    // indices; and EndImmediate empties the buffer.
    static void UploadImmediate();
    static void DrawImmediateRange(int32_t firstVertex, int32_t vertexCount);
    static void DrawImmediateIndexed(TavIndexBuffer* indices, int32_t firstIndex, int32_t indexCount);
    static void EndImmediate();
    // Vertices a primitive type draws for n vertices (table of the types).
    static int32_t VerticesDrawn(int32_t primitiveType, int32_t vertexCount);

    // The 2D projection (column-major 4 x 4) for a W x H space.
    static void Get2DProjection(float outMatrix[16], float width, float height, uint8_t offScreen);

    // Cube-texture matrices: identity, the view pushed back along z by
    // 1 / tan(30 degrees), and that view turned half about the vertical axis.
    static void SetUpCubeMatrices();
    static const float* GetCubeMatrix(int32_t index);

    // ---- text batches ----
    // Opens the font's batch (0 for a font that is not ready). Opening while
    // another font's batch is open is a programming error (fatal stop).
    // Blend mode 1 draws without blending.
    static uint8_t BeginText(TavFont* font, int32_t blendMode);
    static void EndText(TavFont* font);
    static void SetTextSamplers(TavFont* font);
    static void SetTextParameters(TavFont* font);
    // The page sampler lets go of its texture, as at the end of a batch.
    static void ReleaseTextSampler();
    // Glyph vertices are what the vertex streams hold.
    static void UseGlyphLayout();
    // Glyph-layout vertices (kGlyphVertexBytes each) of one quad's corners
    // (as for AddGlyph, with each corner's first and second texture
    // coordinate pairs): `count` of them, the corners in `order`.
    static void WriteGlyphVertices(void* out, const float corners[8], float z, const float coordinates[4][4],
                                   uint32_t glyphValue, const float colour[4], const int* order, int32_t count);
    // Starts a run of `count` glyph quads; runs longer than one draw takes
    // are drawn in parts as AddGlyph fills them.
    static void* BeginGlyphs(int32_t count);
    // Corners are (x, y) pairs in the draw system's 2D space: top-left,
    // top-right, bottom-right, bottom-left. Texture coordinates in texels.
    static void AddGlyph(const float corners[8], float z, float leftU, float topV, float rightU, float bottomV,
                         uint32_t glyphValue, const float colour[4]);
    static void FlushGlyphs();
    static float GetTextScale() { return 1.0f; }
    // The open font (null when none) and its nesting depth (tests).
    static TavFont* GetOpenFont();
    static int32_t GetTextNesting();
};
