/*
 * Turns the player character's bone positions into clip-space line pairs and draws them with one
 * small GL program. DrawBones projects each bone and its parent into g_vertices and hands the
 * pairs to DrawClipLines, which the navigation lines use as well. DrawClipLines builds the shared
 * program on first use. A failed build stops both kinds of line until StopBones clears the flag.
 */
#include "DebugBones.h"

#include "DebugView.h"

#include "AnimNetworkInstance.h"
#include "GameWorld.h"
#include "Character.h"

#include "QMP/DataBuffer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

namespace debugoverlay {

namespace {

// Room for the lines of a rig of up to 128 bones.
constexpr uint32_t kMaxBones = 128;

GLuint g_program = 0;
GLint g_positionAttribute = -1;
GLint g_offsetUniform = -1;
GLint g_colourUniform = -1;
// Set after a failed build, so that later frames neither compile again nor repeat the message.
bool g_failed = false;
uint32_t g_lastLines = 0;
float g_vertices[kMaxBones * 2 * 4];

// The offset is multiplied by w because the perspective divide follows: with w = 4 an offset of
// 0.0025 adds 0.01, which divides back to 0.0025. The shift on the screen is thus the same at
// every depth.
constexpr char kVertexShader[] = R"(attribute vec4 aPosition;
uniform vec2 uOffset;
void main()
{
    gl_Position = aPosition + vec4(uOffset * aPosition.w, 0.0, 0.0);
})";

constexpr char kFragmentShader[] = R"(precision mediump float;
uniform vec4 uColour;
void main()
{
    gl_FragColor = uColour;
})";

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool MakeProgram()
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) {
        // GL ignores a delete of shader 0, so the stage that failed needs no check of its own.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    g_program = glCreateProgram();
    glAttachShader(g_program, vertex);
    glAttachShader(g_program, fragment);
    glLinkProgram(g_program);
    // Attached shaders are only marked for deletion here; they go when the program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(g_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(g_program);
        g_program = 0;
        return false;
    }
    g_positionAttribute = glGetAttribLocation(g_program, "aPosition");
    g_offsetUniform = glGetUniformLocation(g_program, "uOffset");
    g_colourUniform = glGetUniformLocation(g_program, "uColour");
    return true;
}

} // namespace

void DrawBones(int32_t width, int32_t height)
{
    // Cleared before the early return, so a frame without bones counts 0 lines.
    g_lastLines = 0;
    Character* player = GameWorld::GetPlayerCharacter();
    const AnimNetworkInstance* instance = player ? player->GetNetworkInstance() : nullptr;
    const QMP::DataBuffer* world = instance ? instance->GetWorldOutput() : nullptr;
    // A non-null world implies a non-null instance, so the rig check must come after it.
    if (!world || !instance->GetRig() || g_failed || width <= 0 || height <= 0)
        return;
    // The bones are drawn through the view the world was drawn from.
    const View& view = ActiveView();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    auto project = [&](const QMP::Vector3& p, float* out) {
        const float point[3] = {p.x, p.y, p.z};
        ProjectPoint(view, aspect, point, out);
    };
    const uint32_t joints = instance->GetBoneCount();
    // The smaller count bounds every read from the world output below.
    const uint32_t bones = world->getLength() < joints ? world->getLength() : joints;
    const int32_t trajectory = instance->GetRigTrajectoryJoint();
    uint32_t lines = 0;
    for (uint32_t b = 1; b < bones && lines < kMaxBones; ++b) {
        const int32_t parent = instance->GetRigParent(b);
        // Bones without a parent or hanging directly from the trajectory bone get no line, and a
        // parent beyond the bound has no position to read.
        if (parent < 0 || parent == trajectory || static_cast<uint32_t>(parent) >= bones)
            continue;
        project(*world->getPosQuatChannelPos(static_cast<uint32_t>(parent)), g_vertices + lines * 8);
        project(*world->getPosQuatChannelPos(b), g_vertices + lines * 8 + 4);
        ++lines;
    }
    if (lines > 0 && DrawClipLines(g_vertices, lines, kBoneColour, kBoneLineWidth, width, height))
        g_lastLines = lines;
}

bool DrawClipLines(const float* ends, uint32_t lines, const float colour[4], int32_t lineWidth, int32_t width,
                   int32_t height)
{
    if (g_failed || lines == 0 || width <= 0 || height <= 0)
        return false;
    if (!g_program && !MakeProgram()) {
        std::printf("Debug lines: the line shader did not build\n");
        g_failed = true;
        return false;
    }
    // These states are not restored here; the overlay has the graphics device apply its own again
    // after the lines.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // With no buffer bound, GL takes `ends` as an address in client memory instead of an offset
    // into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(g_program);
    glUniform4fv(g_colourUniform, 1, colour);
    glEnableVertexAttribArray(static_cast<GLuint>(g_positionAttribute));
    glVertexAttribPointer(static_cast<GLuint>(g_positionAttribute), 4, GL_FLOAT, GL_FALSE, 0, ends);
    // Wide lines as one-pixel lines side by side (GL ES need not draw
    // wider ones).
    const float pixelX = 2.0f / static_cast<float>(width);
    // Clip space is 2 units across, so on a screen 800 pixels wide one pixel is 0.0025.
    const float pixelY = 2.0f / static_cast<float>(height);
    for (int32_t dx = 0; dx < lineWidth; ++dx)
        for (int32_t dy = 0; dy < lineWidth; ++dy) {
            // Centres the copies: width 3 gives 1, so they shift by -1, 0 and 1 pixels on each
            // axis, nine draws in all. Width 1 gives a single unshifted draw.
            const float offset = 0.5f * static_cast<float>(lineWidth - 1);
            glUniform2f(g_offsetUniform, (static_cast<float>(dx) - offset) * pixelX,
                        (static_cast<float>(dy) - offset) * pixelY);
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines * 2));
        }
    glDisableVertexAttribArray(static_cast<GLuint>(g_positionAttribute));
    glUseProgram(0);
    return true;
}

void StopBones()
{
    // Zeroing the handle makes a second call harmless and lets the next draw build the program
    // again.
    if (g_program)
        glDeleteProgram(g_program);
    g_program = 0;
    g_failed = false;
    g_lastLines = 0;
}

uint32_t LastBoneLineCount()
{
    return g_lastLines;
}

} // namespace debugoverlay
