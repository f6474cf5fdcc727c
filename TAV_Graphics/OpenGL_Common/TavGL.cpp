/*
 * Builds the function table through which the engine reaches the GL and keeps the pointer that
 * says which table is in force. The core ES 2.0 entries come from the linked library, while the
 * extension entries are asked for by name through EGL and may be null. TavGLSetFunctions swaps the
 * pointer that TavGL() reads, so a swap takes effect from the next call to TavGL(); code that
 * holds a reference to the table across a swap goes on using the old one.
 */
#include "TavGL.h"

#include <EGL/egl.h>

namespace {

// EGL may answer a pointer even for an entry the driver does not implement, so a non-null result
// does not prove support; the extension string has to agree. T must match the entry's real
// signature.
template <typename T>
T Lookup(const char* name)
{
    return reinterpret_cast<T>(eglGetProcAddress(name));
}

// Serves an operation that two extensions offer under different names with the same parameters, so
// one table field can hold either. The result is null when neither name is known.
template <typename T>
T LookupFirst(const char* first, const char* second)
{
    T found = Lookup<T>(first);
    return found ? found : Lookup<T>(second);
}

TavGLFunctions MakeDefault()
{
    // Value-initialising makes the pointers null, so an entry added to TavGLFunctions but not
    // filled in below is null rather than a random address.
    TavGLFunctions f{};
    f.GetString = glGetString;
    f.GetIntegerv = glGetIntegerv;
    f.GetFloatv = glGetFloatv;
    f.GetShaderPrecisionFormat = glGetShaderPrecisionFormat;
    f.GetError = glGetError;
    f.Enable = glEnable;
    f.Disable = glDisable;
    f.BlendFuncSeparate = glBlendFuncSeparate;
    f.BlendEquationSeparate = glBlendEquationSeparate;
    f.CullFace = glCullFace;
    f.DepthMask = glDepthMask;
    f.DepthFunc = glDepthFunc;
    f.ColorMask = glColorMask;
    f.Viewport = glViewport;
    f.StencilFunc = glStencilFunc;
    f.StencilOp = glStencilOp;
    f.LineWidth = glLineWidth;
    f.Scissor = glScissor;
    f.ClearColor = glClearColor;
    f.ClearDepthf = glClearDepthf;
    f.ClearStencil = glClearStencil;
    f.Clear = glClear;
    f.Flush = glFlush;
    f.Finish = glFinish;
    f.GenFramebuffers = glGenFramebuffers;
    f.DeleteFramebuffers = glDeleteFramebuffers;
    f.BindFramebuffer = glBindFramebuffer;
    f.GenRenderbuffers = glGenRenderbuffers;
    f.DeleteRenderbuffers = glDeleteRenderbuffers;
    f.BindRenderbuffer = glBindRenderbuffer;
    f.RenderbufferStorage = glRenderbufferStorage;
    f.GetRenderbufferParameteriv = glGetRenderbufferParameteriv;
    f.FramebufferRenderbuffer = glFramebufferRenderbuffer;
    f.FramebufferTexture2D = glFramebufferTexture2D;
    f.ReadPixels = glReadPixels;
    f.GenBuffers = glGenBuffers;
    f.DeleteBuffers = glDeleteBuffers;
    f.BindBuffer = glBindBuffer;
    f.BufferData = glBufferData;
    f.VertexAttribPointer = glVertexAttribPointer;
    f.EnableVertexAttribArray = glEnableVertexAttribArray;
    f.DisableVertexAttribArray = glDisableVertexAttribArray;
    f.BindAttribLocation = glBindAttribLocation;
    f.CreateShader = glCreateShader;
    f.DeleteShader = glDeleteShader;
    f.ShaderSource = glShaderSource;
    f.CompileShader = glCompileShader;
    f.GetShaderiv = glGetShaderiv;
    f.GetShaderInfoLog = glGetShaderInfoLog;
    f.CreateProgram = glCreateProgram;
    f.DeleteProgram = glDeleteProgram;
    f.AttachShader = glAttachShader;
    f.LinkProgram = glLinkProgram;
    f.GetProgramInfoLog = glGetProgramInfoLog;
    f.UseProgram = glUseProgram;
    f.GetProgramiv = glGetProgramiv;
    f.GetActiveAttrib = glGetActiveAttrib;
    f.GetActiveUniform = glGetActiveUniform;
    f.GetUniformLocation = glGetUniformLocation;
    f.Uniform1i = glUniform1i;
    f.Uniform1fv = glUniform1fv;
    f.Uniform2fv = glUniform2fv;
    f.Uniform3fv = glUniform3fv;
    f.Uniform4fv = glUniform4fv;
    f.Uniform1iv = glUniform1iv;
    f.Uniform2iv = glUniform2iv;
    f.Uniform3iv = glUniform3iv;
    f.Uniform4iv = glUniform4iv;
    f.UniformMatrix3fv = glUniformMatrix3fv;
    f.UniformMatrix4fv = glUniformMatrix4fv;
    f.DrawArrays = glDrawArrays;
    f.DrawElements = glDrawElements;
    f.ActiveTexture = glActiveTexture;
    f.GenTextures = glGenTextures;
    f.DeleteTextures = glDeleteTextures;
    f.BindTexture = glBindTexture;
    f.TexParameteri = glTexParameteri;
    f.TexParameterf = glTexParameterf;
    f.TexImage2D = glTexImage2D;
    f.CompressedTexImage2D = glCompressedTexImage2D;
    f.PixelStorei = glPixelStorei;
    // Taking the pointer type from the field itself keeps the cast in step with the declaration in
    // TavGLFunctions.
    f.MapBufferOES = Lookup<decltype(f.MapBufferOES)>("glMapBufferOES");
    f.UnmapBufferOES = Lookup<decltype(f.UnmapBufferOES)>("glUnmapBufferOES");
    f.GenVertexArraysOES = Lookup<decltype(f.GenVertexArraysOES)>("glGenVertexArraysOES");
    f.BindVertexArrayOES = Lookup<decltype(f.BindVertexArrayOES)>("glBindVertexArrayOES");
    f.DeleteVertexArraysOES = Lookup<decltype(f.DeleteVertexArraysOES)>("glDeleteVertexArraysOES");
    f.LabelObjectEXT = Lookup<decltype(f.LabelObjectEXT)>("glLabelObjectEXT");
    f.RenderbufferStorageMultisample = LookupFirst<decltype(f.RenderbufferStorageMultisample)>(
        "glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleEXT");
    f.DiscardFramebufferEXT = Lookup<decltype(f.DiscardFramebufferEXT)>("glDiscardFramebufferEXT");
    f.ResolveMultisampleFramebufferAPPLE =
        Lookup<decltype(f.ResolveMultisampleFramebufferAPPLE)>("glResolveMultisampleFramebufferAPPLE");
    f.GetProgramBinaryOES = Lookup<decltype(f.GetProgramBinaryOES)>("glGetProgramBinaryOES");
    f.ProgramBinaryOES = Lookup<decltype(f.ProgramBinaryOES)>("glProgramBinaryOES");
    return f;
}

} // namespace

const TavGLFunctions& TavGLDefaultFunctions()
{
    // eglGetProcAddress answers context-independent entry points, so one
    // lookup serves every context.
    static const TavGLFunctions s_default = MakeDefault();
    return s_default;
}

namespace tavgl_detail {
// A constant initialiser puts null here before dynamic initialisers run, so TavGL() works even
// when a static object's constructor calls it.
const TavGLFunctions* g_current = nullptr;
}

// The table is kept by address, not copied, so it must stay alive while in force. The answer is
// non-null even on the first swap, because TavGL() then gives the default table; handing it back
// later restores the earlier state.
const TavGLFunctions* TavGLSetFunctions(const TavGLFunctions* functions)
{
    const TavGLFunctions* previous = &TavGL();
    tavgl_detail::g_current = functions;
    return previous;
}
