// The rows the level's boxes cover, against Mesa's own rasteriser: every
// row said to be covered comes out filled from edge to edge when the boxes
// are drawn, from cameras all over the courtyard, and the dome is cut only
// where it lies behind every box.

#include "HeadlessScreen.h"
#include "LevelCover.h"
#include "Tav3dDatabase.h"
#include "Tav3dMeshMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A box mesh as the level writer makes one: four corners a face, two
// triangles each, anticlockwise seen from outside (from inside when
// inward).
Tav3dMesh BoxMesh(const float min[3], const float max[3], bool inward)
{
    Tav3dMesh mesh;
    const float faces[6][3][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& f : faces) {
        const auto base = static_cast<uint16_t>(mesh.vertices.size());
        for (const auto& c : corners) {
            Tav3dMeshVertex v;
            for (int k = 0; k < 3; ++k) {
                const float unit = f[0][k] + c[0] * f[1][k] + c[1] * f[2][k];
                v.position[k] = unit > 0 ? max[k] : min[k];
            }
            mesh.vertices.push_back(v);
        }
        const uint16_t outside[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t inside[6] = {0, 2, 1, 0, 3, 2};
        for (uint16_t i : inward ? inside : outside)
            mesh.indices.push_back(static_cast<uint16_t>(base + i));
    }
    Tav3dMeshMaterial material;
    material.indexCount = 36;
    material.vertexCount = 24;
    mesh.materials.push_back(material);
    return mesh;
}

TEST(LevelCover, OnlyAClosedBoxWoundForItsSideIsABox)
{
    const float min[3] = {-8, -0.5f, -6}, max[3] = {8, 0, 6};
    float lo[3], hi[3];
    Tav3dMesh box = BoxMesh(min, max, false);
    ASSERT_TRUE(levelcover::IsClosedBox(box, false, lo, hi));
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lo[a], min[a]);
        EXPECT_EQ(hi[a], max[a]);
    }
    EXPECT_FALSE(levelcover::IsClosedBox(box, true, lo, hi)) << "seen from outside, not from inside";
    EXPECT_TRUE(levelcover::IsClosedBox(BoxMesh(min, max, true), true, lo, hi));

    struct Case {
        const char* name;
        void (*spoil)(Tav3dMesh&);
    };
    const Case cases[] = {
        {"a face left open", [](Tav3dMesh& m) {
             m.indices.resize(30);
             m.materials[0].indexCount = 30;
         }},
        {"one triangle turned", [](Tav3dMesh& m) { std::swap(m.indices[1], m.indices[2]); }},
        {"a face's two triangles on one half", [](Tav3dMesh& m) {
             // (0, 1, 2) and (0, 1, 3): they share an edge, not the diagonal.
             m.indices[4] = m.indices[1];
             m.indices[5] = static_cast<uint16_t>(m.indices[2] + 1);
         }},
        {"a corner pulled in", [](Tav3dMesh& m) { m.vertices[2].position[1] -= 0.25f; }},
        {"a corner off the box", [](Tav3dMesh& m) { m.vertices[0].position[0] += 1.0f; }},
        {"a second material", [](Tav3dMesh& m) { m.materials.push_back(m.materials[0]); }},
        {"drawn from a later index", [](Tav3dMesh& m) { m.materials[0].firstIndex = 6; }},
        {"an index past the vertices", [](Tav3dMesh& m) { m.indices[7] = 500; }},
        {"a flat box", [](Tav3dMesh& m) {
             for (Tav3dMeshVertex& v : m.vertices)
                 v.position[1] = 0.0f;
         }},
        {"no triangles", [](Tav3dMesh& m) {
             m.indices.clear();
             m.materials[0].indexCount = 0;
         }},
    };
    for (const Case& c : cases) {
        Tav3dMesh spoilt = BoxMesh(min, max, false);
        c.spoil(spoilt);
        EXPECT_FALSE(levelcover::IsClosedBox(spoilt, false, lo, hi)) << c.name;
    }
}

// Row-vector matrices, as the renderer keeps them.
TavMatrix Multiply(const TavMatrix& a, const TavMatrix& b)
{
    TavMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            out.rows[i][j] = 0.0f;
            for (int k = 0; k < 4; ++k)
                out.rows[i][j] += a.rows[i][k] * b.rows[k][j];
        }
    return out;
}

// The view and projection of a camera at `eye` looking at `target`, rolled
// by `roll` radians, with a vertical field of view `fov` and the frame's
// aspect.
TavMatrix ViewProjection(const float eye[3], const float target[3], float roll, float fov, float aspect)
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f)
        v /= fl;
    const float worldUp[3] = {std::sin(roll), std::cos(roll), 0.0f};
    float s[3] = {f[1] * worldUp[2] - f[2] * worldUp[1], f[2] * worldUp[0] - f[0] * worldUp[2],
                  f[0] * worldUp[1] - f[1] * worldUp[0]};
    const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (float& v : s)
        v /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    TavMatrix view;
    for (int i = 0; i < 3; ++i) {
        view.rows[i][0] = s[i];
        view.rows[i][1] = u[i];
        view.rows[i][2] = -f[i];
        view.rows[i][3] = 0.0f;
    }
    view.rows[3][0] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    view.rows[3][1] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    view.rows[3][2] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
    view.rows[3][3] = 1.0f;
    const float n = 0.1f, far = 500.0f, t = 1.0f / std::tan(fov * 0.5f);
    TavMatrix projection;
    projection.rows[0][0] = t / aspect;
    projection.rows[1][1] = t;
    projection.rows[2][2] = -(far + n) / (far - n);
    projection.rows[2][3] = -1.0f;
    projection.rows[3][2] = -2.0f * far * n / (far - n);
    projection.rows[3][3] = 0.0f;
    return Multiply(view, projection);
}

class LevelCoverHeadlessTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 284;
    static constexpr int kHeight = 160;

    void SetUp() override
    {
        if (!m_screen.Start(kWidth, kHeight))
            GTEST_SKIP() << "no headless GL context";
        const char* vertex = "attribute vec3 p; uniform mat4 m; void main() { gl_Position = m * vec4(p, 1.0); }";
        const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
        m_program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_program, 0, "p");
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, 1);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        glDeleteProgram(m_program);
        m_screen.Stop();
    }

    // The boxes drawn white on black as the level draws them (back faces
    // culled, each with its own world matrix); the picture's rows from the
    // top, one byte a pixel (255 where a box was drawn).
    std::vector<uint8_t> Draw(const std::vector<Tav3dMesh>& meshes, const std::vector<TavMatrix>& worlds,
                              const TavMatrix& viewProjection)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_screen.Framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        for (size_t i = 0; i < meshes.size(); ++i) {
            const TavMatrix wvp = Multiply(worlds[i], viewProjection);
            glUniformMatrix4fv(glGetUniformLocation(m_program, "m"), 1, GL_FALSE, &wvp.rows[0][0]);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Tav3dMeshVertex), meshes[i].vertices[0].position);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, meshes[i].indices.data());
        }
        glDisableVertexAttribArray(0);
        glDisable(GL_CULL_FACE);
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture[static_cast<size_t>(kHeight - 1 - y) * kWidth + x] =
                    rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        return picture;
    }

    HeadlessScreen m_screen;
    GLuint m_program = 0;
};

// The courtyard's floor, walls and platform, each a box about its own
// centre placed by its node (as the level writer places them).
struct LevelBox {
    float centre[3];
    float size[3];
};
constexpr LevelBox kCourtyard[] = {{{0, -0.25f, 0}, {16, 0.5f, 12}},
                                   {{0, 2, -6.25f}, {17, 4, 0.5f}},
                                   {{-8.25f, 2, 0}, {0.5f, 4, 12}},
                                   {{8.25f, 2, 0}, {0.5f, 4, 12}},
                                   {{-6, 0.2f, -4.5f}, {4, 0.4f, 3}}};

TEST_F(LevelCoverHeadlessTest, EveryRowSaidToBeCoveredIsFilledFromEdgeToEdge)
{
    std::vector<Tav3dMesh> meshes;
    std::vector<TavMatrix> worlds;
    for (const LevelBox& b : kCourtyard) {
        const float min[3] = {-b.size[0] / 2, -b.size[1] / 2, -b.size[2] / 2};
        const float max[3] = {b.size[0] / 2, b.size[1] / 2, b.size[2] / 2};
        meshes.push_back(BoxMesh(min, max, false));
        TavMatrix world;
        for (int k = 0; k < 3; ++k)
            world.rows[3][k] = b.centre[k];
        worlds.push_back(world);
    }
    std::vector<levelcover::Box> boxes(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) {
        ASSERT_TRUE(levelcover::IsClosedBox(meshes[i], false, boxes[i].min, boxes[i].max));
        boxes[i].world = &worlds[i];
    }

    struct Camera {
        const char* name;
        float eye[3];
        float target[3];
        float roll;
        float fov;
        int coveredAtLeast; // rows the boxes must be found to cover
    };
    // Where the back wall spans the frame and meets the paving in one row,
    // the wall's rows and the paving's follow on from each other; where the
    // side walls show, only the paving's full rows count.
    std::vector<Camera> cameras = {
        {"the default view", {0, 1.8f, 8}, {0, 1.8f, 0}, 0, 0.873f, 45},
        {"framing the Tumbo", {0, 1.6f, 3}, {0, 1.4f, -2}, 0, 0.873f, 120},
        {"closing on the Tumbo", {0.6f, 1.2f, 3.5f}, {0.4f, 0.9f, -1}, 0, 0.873f, 65},
        {"looking down", {1, 6, 5}, {0, 0, -2}, 0, 0.873f, 80},
        {"rolled", {-1, 1.6f, 7}, {0.5f, 1.5f, 0}, 0.08f, 0.873f, 20},
        {"along a wall", {7.5f, 1, 5}, {-4, 1.5f, -5}, 0, 0.9f, 20},
        // The paving runs out under the camera, beyond the frame's bottom
        // edge: the cut paving still counts.
        {"standing on the paving", {0, 0.3f, 0}, {0, 0.3f, -5}, 0, 0.873f, 60},
        // The open side shows below the paving's edge: no row is covered
        // from the bottom up.
        {"from outside the walls", {0, 7, 14}, {0, 0, 0}, 0.03f, 0.6f, 0},
        // The near plane cuts into a box within the frame, which then shows
        // the box's inside, where nothing is drawn: that box is not trusted.
        {"the camera sunk into the paving", {0, 0.05f, 0}, {0.3f, -5, -1}, 0, 0.873f, 0},
        {"the camera against the back wall", {0, 1.5f, -5.95f}, {0, 1.4f, -9}, 0, 0.873f, 0},
        {"the camera at the side wall's edge", {7.95f, 1.2f, 2}, {9, 1.1f, 1.5f}, 0.05f, 0.873f, 0},
    };
    // And a spread of cameras inside the courtyard, each looking somewhere.
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 0.7f, b = static_cast<float>(i) * 1.3f;
        cameras.push_back({"spread", {5.0f * std::sin(a), 0.8f + 0.15f * static_cast<float>(i % 9),
                                      5.0f * std::cos(b)},
                           {3.0f * std::cos(a), 1.2f, -3.0f * std::sin(b)},
                           0.02f * static_cast<float>(i % 5 - 2), 0.7f + 0.02f * static_cast<float>(i % 7), 0});
    }
    int trusted = 0;
    for (size_t c = 0; c < cameras.size(); ++c) {
        const Camera& camera = cameras[c];
        const TavMatrix viewProjection = ViewProjection(camera.eye, camera.target, camera.roll, camera.fov,
                                                        static_cast<float>(kWidth) / kHeight);
        const levelcover::Rows rows = levelcover::RowsLeftUncovered(boxes.data(), static_cast<int32_t>(boxes.size()),
                                                                    viewProjection, kWidth, kHeight);
        ASSERT_GE(rows.top, 0);
        ASSERT_LE(rows.bottom, kHeight);
        const std::vector<uint8_t> picture = Draw(meshes, worlds, viewProjection);
        int covered = 0;
        for (int row = 0; row < kHeight; ++row) {
            if (row >= rows.top && row < rows.bottom)
                continue;
            ++covered;
            int open = 0;
            for (int x = 0; x < kWidth; ++x)
                open += picture[static_cast<size_t>(row) * kWidth + x] == 255 ? 0 : 1;
            EXPECT_EQ(open, 0) << camera.name << " " << c << ": row " << row << " said covered";
        }
        EXPECT_GE(covered, camera.coveredAtLeast) << camera.name << " " << c << ": rows " << rows.top << "-"
                                                  << rows.bottom;
        trusted += covered > 0 ? 1 : 0;
    }
    // The spread finds covered rows from most places.
    EXPECT_GE(trusted, static_cast<int>(cameras.size()) / 2);
}

TEST(LevelCover, NoBoxesOrNothingInFrontLeavesEveryRow)
{
    const float min[3] = {-1, -1, -1}, max[3] = {1, 1, 1};
    TavMatrix world;
    levelcover::Box box;
    box.world = &world;
    std::copy(min, min + 3, box.min);
    std::copy(max, max + 3, box.max);
    TavMatrix identity;
    // Unit box through the camera's plane (w of 1 everywhere under the
    // identity, but z reaching the depth range's ends): not trusted.
    levelcover::Rows rows = levelcover::RowsLeftUncovered(&box, 1, identity, 100, 50);
    EXPECT_EQ(rows.top, 0);
    EXPECT_EQ(rows.bottom, 50);
    rows = levelcover::RowsLeftUncovered(nullptr, 0, identity, 100, 50);
    EXPECT_EQ(rows.top, 0);
    EXPECT_EQ(rows.bottom, 50);
    // A box filling the whole frame (shrunk in depth): nothing left to draw.
    box.min[2] = -0.5f;
    box.max[2] = 0.5f;
    box.min[0] = box.min[1] = -2.0f;
    box.max[0] = box.max[1] = 2.0f;
    rows = levelcover::RowsLeftUncovered(&box, 1, identity, 100, 50);
    EXPECT_GE(rows.top, rows.bottom);
}

TEST(LevelCover, TheDomeIsTrustedOnlyAroundTheCameraAndEveryBox)
{
    TavMatrix domeWorld, boxWorld;
    levelcover::Box dome{&domeWorld, {-60, -60, -60}, {60, 60, 60}};
    levelcover::Box box{&boxWorld, {-8, -0.5f, -6}, {8, 0, 6}};
    const float inside[3] = {0, 1.8f, 8}, outside[3] = {0, 1.8f, 61};
    EXPECT_TRUE(levelcover::InsideDome(dome, &box, 1, inside, 1.2f));
    EXPECT_FALSE(levelcover::InsideDome(dome, &box, 1, outside, 1.2f)) << "the camera outside the dome";
    boxWorld.rows[3][0] = 52.0f; // the box's far end at 60 less 0: past the margin
    EXPECT_FALSE(levelcover::InsideDome(dome, &box, 1, inside, 1.2f)) << "a box reaching the dome";
    boxWorld.rows[3][0] = 0.0f;
    domeWorld.rows[3][2] = -55.0f; // the dome moved away, the camera past its near face
    EXPECT_FALSE(levelcover::InsideDome(dome, &box, 1, inside, 1.2f));
    domeWorld.rows[3][2] = 0.0f;
    for (int i = 0; i < 3; ++i)
        domeWorld.rows[i][i] = 0.0f; // no box at all
    EXPECT_FALSE(levelcover::InsideDome(dome, &box, 1, inside, 1.2f));
}

} // namespace
