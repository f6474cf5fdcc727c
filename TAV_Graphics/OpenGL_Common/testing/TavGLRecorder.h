#pragma once

// A GL dispatch that records every call as text and answers queries from its
// own settings, for tests of the device's call stream.
//
//   TavGLRecorder gl;             // installed for the object's lifetime
//   gl.extensions = "GL_OES_mapbuffer";
//   ...
//   EXPECT_EQ(gl.Count("glCullFace"), 1u);
//   EXPECT_EQ(gl.Last("glScissor"), TavGLRecorder::Call("glScissor", 0, 10, 20, 30));
//
// A call reads "glName(a,b,c)": integers in decimal, floats with %g,
// pointers as their address (an offset into a buffer reads as the offset).
// Buffer contents are kept per name (glBufferData, mapping), so a test can
// read what was uploaded. Not thread-safe beyond what the device's mutex
// already serialises.

#include "TavGL.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TavGLRecorder {
public:
    TavGLRecorder();
    ~TavGLRecorder();
    TavGLRecorder(const TavGLRecorder&) = delete;
    TavGLRecorder& operator=(const TavGLRecorder&) = delete;

    // ---- answers ----
    std::string extensions;
    std::string renderer; // GL_RENDERER; empty answers none
    std::map<GLenum, GLint> integers; // glGetIntegerv; missing names answer 0
    GLint highFloatRange[2] = {127, 127};
    GLint highFloatPrecision = 23;
    GLint mediumFloatRange[2] = {15, 15};
    GLint mediumFloatPrecision = 10;
    GLint renderbufferWidth = 320;
    GLint renderbufferHeight = 480;
    GLint renderbufferFormat = 0x8058; // GL_RGBA8_OES
    GLboolean unmapResult = GL_TRUE;
    // Answered by the next glGetError (then GL_NO_ERROR again).
    GLenum nextError = GL_NO_ERROR;
    std::vector<std::string> activeAttributes;
    // Shader compile and program link answers, and every source compiled.
    GLint compileStatus = GL_TRUE;
    std::string compileLog;
    GLint linkStatus = GL_TRUE;
    std::string linkLog;
    std::vector<std::string> shaderSources;
    // Program binaries: what glGetProgramBinaryOES gives for any program,
    // in this format, and the link status of a program made from a binary
    // (until it is linked from shaders). Every binary given is kept.
    std::string programBinary = "a linked program";
    GLenum programBinaryFormat = 0x875F; // Mesa's format
    GLint programBinaryStatus = GL_TRUE;
    std::vector<std::string> programBinariesGiven;
    // Active uniforms a program reports (every program alike); a uniform's
    // location is its index in the list unless given.
    struct Uniform {
        std::string name;
        GLenum type = GL_FLOAT_VEC4;
        GLint size = 1;
        GLint location = -1;
    };
    std::vector<Uniform> activeUniforms;
    // Values last uploaded at a location (floats; integer uploads converted).
    std::map<GLint, std::vector<float>> uniformValues;
    // Every pixel glReadPixels answers (RGBA bytes).
    uint8_t readPixel[4] = {0, 0, 0, 0};

    // ---- record ----
    // Off: calls are answered but not written down (allocation counts).
    bool recording = true;
    std::vector<std::string> calls;
    // The array buffer bound at each recorded glVertexAttribPointer (0: the
    // pointer is into client memory).
    std::vector<GLuint> attributeArrayBuffers;
    void ClearCalls()
    {
        calls.clear();
        attributeArrayBuffers.clear();
    }
    // Calls of that function (the text before "(").
    size_t Count(std::string_view function) const;
    // The last call of that function ("" when none).
    std::string Last(std::string_view function) const;
    // Calls of these functions only, in order.
    std::vector<std::string> Only(std::initializer_list<std::string_view> functions) const;
    // Bytes last given to a GL buffer.
    const std::vector<uint8_t>& BufferContents(GLuint name) { return m_buffers[name]; }
    GLuint BoundArrayBuffer() const { return m_arrayBuffer; }
    // Bytes of every texture upload in order (glTexImage2D rows packed with
    // alignment 1; empty for a null pointer; glCompressedTexImage2D as given).
    std::vector<std::vector<uint8_t>> textureUploads;

    template <typename... Args>
    static std::string Call(const char* function, Args... args)
    {
        std::ostringstream out;
        out << function << '(';
        int index = 0;
        ((out << (index++ ? "," : "") << Text(args)), ...);
        out << ')';
        return out.str();
    }

    // The recorder in place (null when none).
    static TavGLRecorder* Active();

    // Internal: used by the dispatch functions.
    template <typename... Args>
    void Record(const char* function, Args... args)
    {
        if (recording)
            calls.push_back(Call(function, args...));
    }
    std::map<GLuint, std::vector<uint8_t>> m_buffers;
    GLuint m_arrayBuffer = 0;
    GLuint m_nextName = 1;
    std::map<GLuint, GLint> m_programStatus; // programs made from a binary

private:
    template <typename T>
    static std::string Text(T value)
    {
        if constexpr (std::is_floating_point_v<T>) {
            std::ostringstream out;
            out << value;
            return out.str();
        } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
            return value ? std::string("\"") + value + "\"" : std::string("null");
        } else if constexpr (std::is_pointer_v<T>) {
            return std::to_string(reinterpret_cast<uintptr_t>(value));
        } else {
            return std::to_string(static_cast<long long>(value));
        }
    }

    const TavGLFunctions* m_previous = nullptr;
};
