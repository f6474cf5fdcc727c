#pragma once

// The GL entry points the graphics device calls, through one swappable table.
//
// Engine code calls TavGL().BindBuffer(...) instead of glBindBuffer(...), so
// that a test can put a call recorder in place of the real GL and check the
// exact call stream (see testing/TavGLRecorder.h). The default table calls
// the real GL ES 2.0 entry points; the extension entry points are looked up
// once, when the table is first used, and are null where the GL lacks them
// (callers test the device's capability flags first).
//
// Only GL ES 2.0 and the extensions the device probes are here.

#include <GLES2/gl2.h>

struct TavGLFunctions {
    // Queries
    const GLubyte* (*GetString)(GLenum name);
    void (*GetIntegerv)(GLenum name, GLint* out);
    void (*GetFloatv)(GLenum name, GLfloat* out);
    void (*GetShaderPrecisionFormat)(GLenum shader, GLenum precision, GLint* outRange, GLint* outPrecision);
    GLenum (*GetError)();
    // Fixed-function state
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*BlendFuncSeparate)(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void (*BlendEquationSeparate)(GLenum modeRgb, GLenum modeAlpha);
    void (*CullFace)(GLenum mode);
    void (*DepthMask)(GLboolean flag);
    void (*DepthFunc)(GLenum func);
    void (*ColorMask)(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
    void (*Viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (*StencilFunc)(GLenum func, GLint ref, GLuint mask);
    void (*StencilOp)(GLenum fail, GLenum zfail, GLenum zpass);
    void (*LineWidth)(GLfloat width);
    void (*Scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (*ClearColor)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*ClearDepthf)(GLfloat depth);
    void (*ClearStencil)(GLint s);
    void (*Clear)(GLbitfield mask);
    void (*Flush)();
    void (*Finish)();
    // Framebuffers and renderbuffers
    void (*GenFramebuffers)(GLsizei n, GLuint* out);
    void (*DeleteFramebuffers)(GLsizei n, const GLuint* names);
    void (*BindFramebuffer)(GLenum target, GLuint name);
    void (*GenRenderbuffers)(GLsizei n, GLuint* out);
    void (*DeleteRenderbuffers)(GLsizei n, const GLuint* names);
    void (*BindRenderbuffer)(GLenum target, GLuint name);
    void (*RenderbufferStorage)(GLenum target, GLenum format, GLsizei width, GLsizei height);
    void (*GetRenderbufferParameteriv)(GLenum target, GLenum name, GLint* out);
    void (*FramebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum rbTarget, GLuint renderbuffer);
    void (*FramebufferTexture2D)(GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level);
    void (*ReadPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
    // Buffers and vertex attributes
    void (*GenBuffers)(GLsizei n, GLuint* out);
    void (*DeleteBuffers)(GLsizei n, const GLuint* names);
    void (*BindBuffer)(GLenum target, GLuint name);
    void (*BufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    void (*VertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                                const void* pointer);
    void (*EnableVertexAttribArray)(GLuint index);
    void (*DisableVertexAttribArray)(GLuint index);
    // Programs (attribute binding)
    void (*BindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
    // Shaders and programs
    GLuint (*CreateShader)(GLenum kind);
    void (*DeleteShader)(GLuint shader);
    void (*ShaderSource)(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
    void (*CompileShader)(GLuint shader);
    void (*GetShaderiv)(GLuint shader, GLenum name, GLint* out);
    void (*GetShaderInfoLog)(GLuint shader, GLsizei bufSize, GLsizei* outLength, GLchar* out);
    GLuint (*CreateProgram)();
    void (*DeleteProgram)(GLuint program);
    void (*AttachShader)(GLuint program, GLuint shader);
    void (*LinkProgram)(GLuint program);
    void (*GetProgramInfoLog)(GLuint program, GLsizei bufSize, GLsizei* outLength, GLchar* out);
    void (*UseProgram)(GLuint program);
    void (*GetProgramiv)(GLuint program, GLenum name, GLint* out);
    void (*GetActiveAttrib)(GLuint program, GLuint index, GLsizei bufSize, GLsizei* outLength, GLint* outSize,
                            GLenum* outType, GLchar* outName);
    // Uniforms
    void (*GetActiveUniform)(GLuint program, GLuint index, GLsizei bufSize, GLsizei* outLength, GLint* outSize,
                             GLenum* outType, GLchar* outName);
    GLint (*GetUniformLocation)(GLuint program, const GLchar* name);
    void (*Uniform1i)(GLint location, GLint value);
    void (*Uniform1fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform2fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform3fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform4fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform1iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform2iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform3iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform4iv)(GLint location, GLsizei count, const GLint* values);
    void (*UniformMatrix3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);
    void (*UniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);
    // Drawing
    void (*DrawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    // Textures
    void (*ActiveTexture)(GLenum unit);
    void (*GenTextures)(GLsizei n, GLuint* out);
    void (*DeleteTextures)(GLsizei n, const GLuint* names);
    void (*BindTexture)(GLenum target, GLuint name);
    void (*TexParameteri)(GLenum target, GLenum name, GLint value);
    void (*TexParameterf)(GLenum target, GLenum name, GLfloat value);
    void (*TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels);
    void (*CompressedTexImage2D)(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLsizei imageSize, const void* data);
    void (*PixelStorei)(GLenum name, GLint value);
    // Extensions (null when the GL lacks them)
    void* (*MapBufferOES)(GLenum target, GLenum access);
    GLboolean (*UnmapBufferOES)(GLenum target);
    void (*GenVertexArraysOES)(GLsizei n, GLuint* out);
    void (*BindVertexArrayOES)(GLuint name);
    void (*DeleteVertexArraysOES)(GLsizei n, const GLuint* names);
    void (*LabelObjectEXT)(GLenum type, GLuint object, GLsizei length, const GLchar* label);
    void (*RenderbufferStorageMultisample)(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                           GLsizei height);
    void (*DiscardFramebufferEXT)(GLenum target, GLsizei count, const GLenum* attachments);
    void (*ResolveMultisampleFramebufferAPPLE)();
    // A linked program's binary and a program made from one
    // (GL_OES_get_program_binary).
    void (*GetProgramBinaryOES)(GLuint program, GLsizei bufSize, GLsizei* outLength, GLenum* outFormat,
                                void* outBinary);
    void (*ProgramBinaryOES)(GLuint program, GLenum format, const void* binary, GLint length);
};

// The real GL's table (extension entries looked up on first use).
const TavGLFunctions& TavGLDefaultFunctions();

namespace tavgl_detail {
extern const TavGLFunctions* g_current;
}

// The table in use.
inline const TavGLFunctions& TavGL()
{
    // Null until the first swap: the real GL's table.
    const TavGLFunctions* current = tavgl_detail::g_current;
    return current ? *current : TavGLDefaultFunctions();
}

// Puts a table in place (null: the real GL's) and answers the one it
// replaced. Not thread-safe: swap only while no other thread draws.
const TavGLFunctions* TavGLSetFunctions(const TavGLFunctions* functions);
