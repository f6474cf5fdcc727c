// A headless frame of 100 cubes on a ground plane with one shadow cascade,
// drawn on Mesa through the 3D system (instances, "DEFAULT" renderer, shadow
// set), against a plain GL loop that issues the same draws (one program, one
// matrix upload and one indexed draw per cube, into the same shadow map and
// screen) in the same run.
//
// Pair (run with --benchmark_filter=Frame):
//   BM_Frame3dSystem   the shadow pass (100 casters) and the scene pass
//                      (ground + 100 cubes) through the 3D system
//   BM_FramePlainGL    the same 201 + 100 draws with raw GL calls
// The ratio is the first row's time over the second's: the engine's cost
// per frame above the bare draws. Both finish the frame with glFinish.
//
// Pair (run with --benchmark_filter=ShadowMap):
//   BM_ShadowMapStill    the shadow pass of the 100 still cubes as the game's
//                        ground map takes it: a print of their draws first,
//                        the map drawn again only when the print changed
//                        (here never after the first frame)
//   BM_ShadowMapRedrawn  the same pass cleared and drawn every frame
// The ratio is the first row's time over the second's: what a still scene's
// map costs against drawing it again.
// Measure in a Release build.

#include "GLContext.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavModelWriter.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws one small scene in two ways, through the 3D system and with raw GL calls, and also times
// the shadow pass alone. A single Scene, built on first use, holds the context, the instances, the
// shadow, the camera and the plain loop's buffers, and the rows share it. The plain frame takes
// its matrices from the engine's objects: the cubes' render matrices, the camera's view-projection
// and the cascade matrices that AimLight sets. An engine pass therefore comes before it, and after
// it the device must be told that the GL state has changed.
constexpr int kSide = 256;
constexpr int kCubes = 100;
constexpr int kShadowSide = 512;

// Builds an orthographic projection for row vectors, with depth from 0 to 1 between 1 and 100
// units. With extent 26, x = 13 gives 2 / 26 * 13 = 1, the edge of the view. A view z of -1 gives
// 1/99 - 1/99 = 0, and -100 gives 100/99 - 1/99 = 1. The entries not written here keep the default
// matrix's values.
TavMatrix Ortho(float extent)
{
    TavMatrix p;
    p.rows[0][0] = 2.0f / extent;
    p.rows[1][1] = 2.0f / extent;
    p.rows[2][2] = 1.0f / (1.0f - 100.0f);
    p.rows[3][2] = 1.0f / (1.0f - 100.0f);
    return p;
}

// With row vectors, a is applied first and b second, so a world matrix goes on the left and a
// view-projection on the right. The result is uploaded without a transpose: GL reads the rows as
// columns, which makes the shader's wvp * vec4(p, 1.0) the same product.
TavMatrix Multiply(const TavMatrix& a, const TavMatrix& b)
{
    TavMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.rows[i][j] = a.rows[i][0] * b.rows[0][j] + a.rows[i][1] * b.rows[1][j] + a.rows[i][2] * b.rows[2][j] +
                           a.rows[i][3] * b.rows[3][j];
    return r;
}

struct Scene {
    std::unique_ptr<platform::gl::Context> context;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    Tav3dDatabase* database = nullptr;
    Tav3dInstance* ground = nullptr;
    std::vector<Tav3dInstance*> cubes;
    Tav3dShadow* shadow = nullptr;
    Tav3dCamera camera;
    float lightDirection[4] = {0.5f, -0.8f, 0.3f, 0.0f};
    // Set as the constructor's last step. An early return leaves it false, and the rows then skip
    // with an error instead of drawing.
    bool ready = false;

    // The plain loop's own program and buffers.
    GLuint program = 0, vertices = 0, indices = 0;
    GLint wvpLocation = -1;
    GLsizei indexCount = 0, groundIndexCount = 0;
    GLuint groundVertices = 0, groundIndices = 0;

    Scene()
    {
        context = platform::gl::Context::Create(platform::gl::Api::GLES2);
        if (!context || !platform::gl::Context::SetCurrent(context.get()))
            return;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSide, kSide);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        TavBackBufferDesc desc;
        desc.framebuffer = framebuffer;
        desc.colourRenderbuffer = colour;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        // A fixed folder that the destructor leaves in place, so files written there are still
        // present on the next run.
        const std::string cache = "/tmp/tav_frame_bench_cache";
        TavFile::SetCacheDirectory(cache.c_str());
        TavFile::SetDocumentsDirectory(cache.c_str());
        TavFile::InitialiseFileSystem();
        TavShaderManager::Initialise(1.0, 1.0);
        TavShadowMap::CreateResources();
        Tav3d::Initialise();

        tavmodel::Model model;
        // The order matters: the ground is mesh 0 and the cube mesh 1. The scenes below refer to
        // them by these numbers, and BuildPlain uploads database->meshes[0] and [1] on the same
        // assumption.
        model.meshes.push_back(tavmodel::MakePlane("ground", 24.0f, 1.0f, -1));
        model.meshes.push_back(tavmodel::MakeCube("cube", 1.0f, -1));
        for (int i = 0; i < 2; ++i) {
            tavmodel::Scene s;
            s.name = i == 0 ? "GROUND" : "CUBE";
            s.mesh = i;
            model.scenes.push_back(s);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!tavmodel::WriteModel(model, &bytes, &error))
            return;
        database = Tav3dDatabase::CreateFromMemory(nullptr, "bench.bof", bytes, Tav3dDatabase::kFlagPlainFile);
        if (!database)
            return;
        ground = database->CreateInstance(nullptr, "GROUND", 0);
        ground->UpdateRenderTransform();
        for (int i = 0; i < kCubes; ++i) {
            Tav3dInstance* cube = database->CreateInstance(nullptr, "CUBE", 0);
            // Row 3 holds the translation. The cubes form a 10 by 10 grid, 2 units apart, from -9
            // to 9 on both axes: cube 37 has column 7 and row 3, so x = -9 + 14 = 5 and z = -9 + 6
            // = -3.
            cube->worldMatrix.rows[3][0] = -9.0f + 2.0f * static_cast<float>(i % 10);
            cube->worldMatrix.rows[3][1] = 0.5f;
            cube->worldMatrix.rows[3][2] = -9.0f + 2.0f * static_cast<float>(i / 10);
            // Called after the world matrix is written, since PlainFrame draws from renderMatrix
            // and does not refresh it. A cube moved later needs this call again.
            cube->UpdateRenderTransform();
            cubes.push_back(cube);
        }
        // A reference to the system's own light, edited in place, hence the MarkChanged call once
        // the fields are written. The direction is the same array that AimLight gives to the
        // shadow, so shading and shadows agree.
        Tav3dLight4& key = Tav3dLighting::GetLight(0);
        for (int i = 0; i < 4; ++i)
            key.direction[i] = lightDirection[i];
        key.colour[0] = key.colour[1] = key.colour[2] = 0.6f;
        key.shadowFlag = 1;
        Tav3dLighting::MarkChanged();
        shadow = Tav3dShadow::Create();
        shadow->CreateShadowMap(0, kShadowSide, kShadowSide);
        shadow->cascades[0].cullMode = 0;
        shadow->cascades[0].depthBias = -0.002f;
        TavMatrix frame;
        const float eye[3] = {0, 20, 14};
        float look[3] = {0, -20, -14};
        // The direction from the eye to the origin has length sqrt(400 + 196), about 24.41, so
        // look becomes about (0, -0.819, -0.573). Swapping its two components and negating one
        // gives up = (0, 0.573, -0.819), a unit vector at right angles to it. The x parts are
        // zero, so they are left out of the length.
        const float length = std::sqrt(look[1] * look[1] + look[2] * look[2]);
        look[1] /= length;
        look[2] /= length;
        const float up[3] = {0, -look[2], look[1]};
        for (int j = 0; j < 3; ++j) {
            frame.rows[1][j] = up[j];
            frame.rows[2][j] = look[j];
            frame.rows[3][j] = eye[j];
        }
        camera.SetFromMatrices(frame, Ortho(26.0f));
        // Comes after the database is created, because it copies the vertices and indices out of
        // the database's meshes.
        BuildPlain();
        ready = true;
    }

    void BuildPlain()
    {
        const char* vs = "attribute vec3 p; uniform mat4 wvp; void main() { gl_Position = wvp * vec4(p, 1.0); }";
        const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(0.5, 0.5, 0.5, 1.0); }";
        auto compile = [](GLenum type, const char* text) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            return s;
        };
        program = glCreateProgram();
        GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
        glAttachShader(program, v);
        glAttachShader(program, f);
        // An attribute binding takes effect only at the next link, so it has to come before
        // glLinkProgram. PlainFrame relies on it by using attribute 0 directly.
        glBindAttribLocation(program, 0, "p");
        glLinkProgram(program);
        // The shaders are still attached, so GL only marks them here and frees them when the
        // program is deleted.
        glDeleteShader(v);
        glDeleteShader(f);
        wvpLocation = glGetUniformLocation(program, "wvp");
        // Copies just the positions, packed as three floats, which is why the draws use a stride
        // of 12 bytes. Indices are two bytes each, matching GL_UNSIGNED_SHORT in the draw calls.
        // The count returned is of indices, not triangles.
        auto upload = [](const Tav3dMesh& mesh, GLuint& vbo, GLuint& ibo, GLsizei& count) {
            std::vector<float> positions;
            for (const Tav3dMeshVertex& vertex : mesh.vertices)
                positions.insert(positions.end(), vertex.position, vertex.position + 3);
            glGenBuffers(1, &vbo);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                         GL_STATIC_DRAW);
            glGenBuffers(1, &ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 2), mesh.indices.data(),
                         GL_STATIC_DRAW);
            count = static_cast<GLsizei>(mesh.indices.size());
        };
        upload(database->meshes[0], groundVertices, groundIndices, groundIndexCount);
        upload(database->meshes[1], vertices, indices, indexCount);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    ~Scene()
    {
        // No context means the constructor stopped before it made anything else.
        if (!context)
            return;
        // GL objects can be deleted only with their context current, so it is made current first
        // and released last. In between, instances go before the database they came from, and the
        // systems shut down in the reverse of their starting order. The context itself is
        // destroyed after this body, with the members.
        platform::gl::Context::SetCurrent(context.get());
        Tav3dShadow::Destroy(shadow);
        for (Tav3dInstance* cube : cubes)
            Tav3dInstance::Destroy(cube);
        Tav3dInstance::Destroy(ground);
        Tav3dDatabase::Destroy(database);
        // EngineFrame handed over the address of this object's camera, which is about to go away.
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::ForgetRenderTargets();
        Tav3d::Shutdown();
        TavShadowMap::ReleaseResources();
        TavShaderManager::Shutdown();
        TavFile::ShutdownFileSystem();
        TavGraphicsDevice::Shutdown();
        glDeleteProgram(program);
        const GLuint buffers[4] = {vertices, indices, groundVertices, groundIndices};
        glDeleteBuffers(4, buffers);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        platform::gl::Context::SetCurrent(nullptr);
    }

    // The key light aimed at the origin, its map covering the ground.
    void AimLight()
    {
        // Sets the cascade's view and projection for both the engine's pass and PlainFrame, which
        // reads them afterwards. The projection covers 26 by 26 units and depths 1 to 100, like
        // the camera's Ortho(26).
        shadow->SetLightDirection(0, lightDirection);
        const float focus[3] = {0, 0, 0};
        shadow->UpdateShadowMatrix(0, focus, 25.0f);
        Tav3dShadow::SetOrthographicProjection(shadow->cascades[0], 26.0f, 26.0f, 1.0f, 100.0f);
    }

    void EngineFrame()
    {
        TavGraphicsDevice::BeginRenderBlock();
        Tav3dShadow::SetShadowRenderStates();
        AimLight();
        shadow->BeginShadowRender(0);
        for (Tav3dInstance* cube : cubes)
            cube->RenderToShadowMap(Tav3dInstance::kOpaque);
        shadow->EndShadowRender(0);
        Tav3dShadow::RestoreRenderStates();

        Tav3dInstance::SetCamera(&camera);
        // The scene pass has no depth target, so draw order decides what is seen: the ground goes
        // first and the cubes are painted over it.
        TavGraphicsDevice::SetRenderTarget(nullptr, TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        TavGraphicsDevice::SetCullMode(0);
        const float sky[4] = {0.4f, 0.6f, 0.9f, 1.0f};
        TavGraphicsDevice::ClearColour(sky);
        // Active just for the scene draws; it is cleared below so that the next frame's shadow
        // pass does not start with its own map in use.
        Tav3dShadow::SetActive(shadow);
        ground->Render(0, Tav3dInstance::kOpaque);
        for (Tav3dInstance* cube : cubes)
            cube->Render(0, Tav3dInstance::kOpaque);
        Tav3dShadow::SetActive(nullptr);
        TavGraphicsDevice::EndRenderBlock();
        // Waits until GL has completed the work, so the measured time includes the drawing and not
        // just the issuing of calls.
        glFinish();
    }

    // The shadow pass alone; printed: through a print, drawn only when it
    // changed.
    void ShadowPass(bool printed)
    {
        TavGraphicsDevice::BeginRenderBlock();
        Tav3dShadow::SetShadowRenderStates();
        AimLight();
        bool draw = true;
        if (printed) {
            // The print is taken from the same calls that draw the cubes, made between BeginPrint
            // and EndPrint. The light's camera is placed first, as BeginShadowRender has not run
            // yet on this path.
            shadow->PlaceShadowCamera(0);
            Tav3dShadowPrint print;
            Tav3dShadow::BeginPrint(print);
            for (Tav3dInstance* cube : cubes)
                cube->RenderToShadowMap(Tav3dInstance::kOpaque);
            Tav3dShadow::EndPrint();
            // False means the map already holds these draws, so the loop below is skipped.
            // EndShadowRender still runs in that case, as it closes the pass on both paths.
            draw = shadow->BeginShadowRenderUnlessDrawn(0, print);
        } else {
            shadow->BeginShadowRender(0);
        }
        if (draw)
            for (Tav3dInstance* cube : cubes)
                cube->RenderToShadowMap(Tav3dInstance::kOpaque);
        shadow->EndShadowRender(0);
        Tav3dShadow::RestoreRenderStates();
        TavGraphicsDevice::EndRenderBlock();
        glFinish();
    }

    void PlainFrame()
    {
        const Tav3dShadowCascade& c = shadow->cascades[0];
        // Computed once per frame, as it is the same for all the cubes; each cube then costs one
        // more multiplication, as in the scene pass below.
        const TavMatrix lightViewProjection = Multiply(c.viewMatrix, c.projection);
        glUseProgram(program);
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Into the shadow map's framebuffer: bound through the device once,
        // then raw draws.
        TavGraphicsDevice::BeginRenderBlock();
        c.shadowMap->SetAsRenderTarget();
        TavGraphicsDevice::ApplyRenderStates();
        TavGraphicsDevice::EndRenderBlock();
        glViewport(0, 0, kShadowSide, kShadowSide);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
        for (Tav3dInstance* cube : cubes) {
            const TavMatrix wvp = Multiply(cube->renderMatrix, lightViewProjection);
            glUniformMatrix4fv(wvpLocation, 1, GL_FALSE, &wvp.rows[0][0]);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kSide, kSide);
        // Matches the engine's scene pass, which draws without a depth target, so here too the
        // ground must come before the cubes.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.4f, 0.6f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const TavMatrix& viewProjection = camera.sets[0].viewProjection;
        glBindBuffer(GL_ARRAY_BUFFER, groundVertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, groundIndices);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        // The ground's world matrix is left as created, so the view-projection is uploaded without
        // a product.
        glUniformMatrix4fv(wvpLocation, 1, GL_FALSE, &viewProjection.rows[0][0]);
        glDrawElements(GL_TRIANGLES, groundIndexCount, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        // An attribute pointer remembers the array buffer bound at the time of this call. Binding
        // the cube's buffer alone would leave the draws reading the ground's vertices, so the
        // pointer is set again after each change of buffer.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        for (Tav3dInstance* cube : cubes) {
            const TavMatrix wvp = Multiply(cube->renderMatrix, viewProjection);
            glUniformMatrix4fv(wvpLocation, 1, GL_FALSE, &wvp.rows[0][0]);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
};

Scene& Shared()
{
    // Built by the first row that asks and destroyed at program exit. Each row fetches it before
    // its timed loop, so the setup is not measured.
    static Scene s_scene;
    return s_scene;
}

void BM_Frame3dSystem(benchmark::State& state)
{
    Scene& scene = Shared();
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or scene");
        return;
    }
    scene.EngineFrame(); // warm-up: techniques, uploads
    for (auto _ : state)
        scene.EngineFrame();
}
BENCHMARK(BM_Frame3dSystem)->Unit(benchmark::kMicrosecond);

// Shared body of the two shadow rows, so that they differ only in the flag. The cubes and the
// light stay still between passes, so with printed set the timed passes find an unchanged print.
void ShadowMapRows(benchmark::State& state, bool printed)
{
    Scene& scene = Shared();
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or scene");
        return;
    }
    scene.ShadowPass(printed); // warm-up, and the still map's first drawing
    for (auto _ : state)
        scene.ShadowPass(printed);
}

void BM_ShadowMapStill(benchmark::State& state)
{
    ShadowMapRows(state, true);
}
BENCHMARK(BM_ShadowMapStill)->Unit(benchmark::kMicrosecond);

void BM_ShadowMapRedrawn(benchmark::State& state)
{
    ShadowMapRows(state, false);
}
BENCHMARK(BM_ShadowMapRedrawn)->Unit(benchmark::kMicrosecond);

// Runs after the engine's rows: its raw GL leaves the device's caches
// behind.
void BM_FramePlainGL(benchmark::State& state)
{
    Scene& scene = Shared();
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or scene");
        return;
    }
    // An untimed first frame, so one-time driver work for the program and buffers stays out of the
    // result.
    scene.PlainFrame();
    for (auto _ : state)
        scene.PlainFrame();
    // The library may call this function several times while it settles the iteration count, so
    // the clean-up belongs here at its end. The raw calls changed the program, bindings and
    // attribute state without the device knowing; after the unbinding, both of its caches are
    // dropped so that it does not skip a call on the strength of old values.
    glUseProgram(0);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::ResetAttributeCaches();
}
BENCHMARK(BM_FramePlainGL)->Unit(benchmark::kMicrosecond);

} // namespace
