/*
 * Stands in for GL by installing a function table whose entries log each call as text and answer
 * queries from fields the test sets. Constructing a recorder makes it the active one and swaps the
 * table in; destroying it puts the previous table back. The entries are lambdas without captures,
 * so they reach the recorder through one file-wide pointer. Most entries do nothing but log, while
 * uploads also keep copies of their data, and a few track bindings or program status so that later
 * calls can answer consistently. Tests then search the log with Count(), Last() and Only().
 */
#include "TavGLRecorder.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace {

// Set by the constructor and cleared by the destructor without any locking. The recorder is not
// owned here.
TavGLRecorder* g_active = nullptr;

// Needs a live recorder: the pointer is dereferenced without a check, so table entries may run
// only between the constructor and the destructor.
TavGLRecorder& R()
{
    return *g_active;
}

// One counter serves textures, buffers, shaders, programs and the other object kinds, so a number
// in the log identifies one object whatever its kind.
GLuint NewName()
{
    return R().m_nextName++;
}

void GenNames(GLsizei n, GLuint* out)
{
    for (GLsizei i = 0; i < n; ++i)
        out[i] = NewName();
}

// A uniform upload reads "glUniformNfv(location,count)" (matrices add the
// transpose flag); the values are kept per location.
void RecordFloats(const char* function, GLint location, GLsizei count, int components, const GLfloat* values,
                  int transpose = -1)
{
    // With recording off, neither the log nor the stored values change, so a test can run set-up
    // code without disturbing what it compares later.
    if (!R().recording)
        return;
    // -1 means the function has no transpose argument. GL_FALSE is 0 and is still logged, so
    // matrix calls show three arguments.
    if (transpose >= 0)
        R().Record(function, location, count, transpose);
    else
        R().Record(function, location, count);
    // Replaces whatever the location held, including its length. A glUniform4fv with count 2
    // leaves 8 floats, and a later one with count 1 leaves 4. Matrices are kept in the order
    // given, even when the transpose flag is set.
    R().uniformValues[location].assign(values, values + static_cast<size_t>(count) * components);
}

void RecordInts(const char* function, GLint location, GLsizei count, int components, const GLint* values)
{
    if (!R().recording)
        return;
    R().Record(function, location, count);
    // Integers share the float map with the other uniforms, so a test reads both kinds in the same
    // way. Whole numbers beyond 2^24 may be rounded by the conversion.
    std::vector<float>& out = R().uniformValues[location];
    out.clear();
    for (GLsizei i = 0; i < count * components; ++i)
        out.push_back(static_cast<float>(values[i]));
}

// Builds the table once for use by successive recorders. Nothing about a particular recorder may
// be stored in an entry; it has to be looked up through R() at the time of the call.
TavGLFunctions MakeRecording()
{
    TavGLFunctions f{};
    f.GetString = [](GLenum name) -> const GLubyte* {
        R().Record("glGetString", name);
        // The returned pointer refers to the recorder's own string, so it holds only until the
        // test changes that string. An empty renderer falls through to the null answer, while
        // empty extensions still give a valid empty string.
        if (name == GL_RENDERER && !R().renderer.empty())
            return reinterpret_cast<const GLubyte*>(R().renderer.c_str());
        return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(R().extensions.c_str()) : nullptr;
    };
    f.GetIntegerv = [](GLenum name, GLint* out) {
        R().Record("glGetIntegerv", name);
        // Answers come from the values the test put in the map, and a name that is absent reads as
        // 0. Looking up with find() keeps a query from adding an entry.
        auto it = R().integers.find(name);
        *out = it == R().integers.end() ? 0 : it->second;
    };
    f.GetFloatv = [](GLenum name, GLfloat* out) {
        R().Record("glGetFloatv", name);
        // Float queries share the integer map, so one entry answers both glGetIntegerv and
        // glGetFloatv.
        auto it = R().integers.find(name);
        *out = it == R().integers.end() ? 0.0f : static_cast<GLfloat>(it->second);
    };
    f.GetShaderPrecisionFormat = [](GLenum shader, GLenum precision, GLint* range, GLint* bits) {
        R().Record("glGetShaderPrecisionFormat", shader, precision);
        // Only GL_HIGH_FLOAT selects the high values; other precisions get the medium ones. The
        // shader kind is logged but does not affect the answer.
        const bool high = precision == GL_HIGH_FLOAT;
        range[0] = high ? R().highFloatRange[0] : R().mediumFloatRange[0];
        range[1] = high ? R().highFloatRange[1] : R().mediumFloatRange[1];
        *bits = high ? R().highFloatPrecision : R().mediumFloatPrecision;
    };
    f.GetError = []() -> GLenum {
        R().Record("glGetError");
        // An error is reported once and then cleared, as in GL, so a loop that reads errors until
        // GL_NO_ERROR comes to an end.
        const GLenum error = R().nextError;
        R().nextError = GL_NO_ERROR;
        return error;
    };
    // State calls from here on are only logged. A later glGetIntegerv does not reflect them; it
    // still answers from the test's map.
    f.Enable = [](GLenum cap) { R().Record("glEnable", cap); };
    f.Disable = [](GLenum cap) { R().Record("glDisable", cap); };
    f.BlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) { R().Record("glBlendFuncSeparate", a, b, c, d); };
    f.BlendEquationSeparate = [](GLenum a, GLenum b) { R().Record("glBlendEquationSeparate", a, b); };
    f.CullFace = [](GLenum mode) { R().Record("glCullFace", mode); };
    f.DepthMask = [](GLboolean flag) { R().Record("glDepthMask", flag); };
    f.DepthFunc = [](GLenum func) { R().Record("glDepthFunc", func); };
    f.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) { R().Record("glColorMask", r, g, b, a); };
    f.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) { R().Record("glViewport", x, y, w, h); };
    f.StencilFunc = [](GLenum func, GLint ref, GLuint mask) { R().Record("glStencilFunc", func, ref, mask); };
    f.StencilOp = [](GLenum a, GLenum b, GLenum c) { R().Record("glStencilOp", a, b, c); };
    f.LineWidth = [](GLfloat width) { R().Record("glLineWidth", width); };
    f.Scissor = [](GLint x, GLint y, GLsizei w, GLsizei h) { R().Record("glScissor", x, y, w, h); };
    f.ClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { R().Record("glClearColor", r, g, b, a); };
    f.ClearDepthf = [](GLfloat depth) { R().Record("glClearDepthf", depth); };
    f.ClearStencil = [](GLint s) { R().Record("glClearStencil", s); };
    f.Clear = [](GLbitfield mask) { R().Record("glClear", mask); };
    f.Flush = [] { R().Record("glFlush"); };
    f.Finish = [] { R().Record("glFinish"); };
    f.GenFramebuffers = [](GLsizei n, GLuint* out) {
        // Names are made before the call is logged so that the entry can show the first one. The
        // entry reads out[0], so n must be at least 1; the same holds for the other Gen functions.
        GenNames(n, out);
        R().Record("glGenFramebuffers", n, out[0]);
    };
    f.DeleteFramebuffers = [](GLsizei n, const GLuint* names) { R().Record("glDeleteFramebuffers", n, names[0]); };
    f.BindFramebuffer = [](GLenum target, GLuint name) { R().Record("glBindFramebuffer", target, name); };
    f.GenRenderbuffers = [](GLsizei n, GLuint* out) {
        GenNames(n, out);
        R().Record("glGenRenderbuffers", n, out[0]);
    };
    f.DeleteRenderbuffers = [](GLsizei n, const GLuint* names) { R().Record("glDeleteRenderbuffers", n, names[0]); };
    f.BindRenderbuffer = [](GLenum target, GLuint name) { R().Record("glBindRenderbuffer", target, name); };
    f.RenderbufferStorage = [](GLenum target, GLenum format, GLsizei w, GLsizei h) {
        R().Record("glRenderbufferStorage", target, format, w, h);
    };
    f.GetRenderbufferParameteriv = [](GLenum target, GLenum name, GLint* out) {
        R().Record("glGetRenderbufferParameteriv", target, name);
        *out = name == GL_RENDERBUFFER_WIDTH    ? R().renderbufferWidth
               : name == GL_RENDERBUFFER_HEIGHT ? R().renderbufferHeight
                                                : R().renderbufferFormat;
    };
    f.FramebufferRenderbuffer = [](GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb) {
        R().Record("glFramebufferRenderbuffer", target, attachment, rbTarget, rb);
    };
    f.FramebufferTexture2D = [](GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level) {
        R().Record("glFramebufferTexture2D", target, attachment, texTarget, texture, level);
    };
    f.ReadPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels) {
        R().Record("glReadPixels", x, y, w, h, format, type);
        // Every pixel reads as the recorder's read-back colour.
        auto* out = static_cast<uint8_t*>(pixels);
        // Writes four bytes per pixel without row padding, whatever format and type say, so the
        // destination must hold w * h * 4 bytes. A 2 by 3 read fills 24.
        for (GLsizei i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] = R().readPixel[c];
    };
    f.GenBuffers = [](GLsizei n, GLuint* out) {
        GenNames(n, out);
        R().Record("glGenBuffers", n, out[0]);
    };
    f.DeleteBuffers = [](GLsizei n, const GLuint* names) {
        R().Record("glDeleteBuffers", n, names[0]);
        // Drops the stored contents too, so a pointer obtained earlier by mapping this buffer is
        // no longer valid.
        R().m_buffers.erase(names[0]);
    };
    f.BindBuffer = [](GLenum target, GLuint name) {
        R().Record("glBindBuffer", target, name);
        // Only the array buffer binding is followed, because uploads, mapping and attribute
        // pointers need it. Element buffer binds appear in the log alone.
        if (target == GL_ARRAY_BUFFER)
            R().m_arrayBuffer = name;
    };
    f.BufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        // The data pointer is logged as 1 or 0 rather than as an address, so the text stays the
        // same from run to run and can be compared exactly.
        R().Record("glBufferData", target, static_cast<long long>(size), data ? 1 : 0, usage);
        if (target == GL_ARRAY_BUFFER) {
            std::vector<uint8_t>& bytes = R().m_buffers[R().m_arrayBuffer];
            // A new upload replaces the whole store, as in GL, and may move it, which invalidates
            // earlier mapped pointers. Null data leaves the requested size filled with zeros, so
            // the buffer can still be mapped and written.
            bytes.assign(static_cast<size_t>(size), 0);
            if (data)
                std::memcpy(bytes.data(), data, static_cast<size_t>(size));
        }
    };
    f.VertexAttribPointer = [](GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                               const void* pointer) {
        R().Record("glVertexAttribPointer", index, size, type, normalised, stride, pointer);
        // GL ties an attribute to the array buffer bound at the time of this call, not at the
        // draw. Keeping the binding here lets a test see which buffer each pointer was set
        // against, in call order.
        if (R().recording)
            R().attributeArrayBuffers.push_back(R().m_arrayBuffer);
    };
    f.EnableVertexAttribArray = [](GLuint index) { R().Record("glEnableVertexAttribArray", index); };
    f.DisableVertexAttribArray = [](GLuint index) { R().Record("glDisableVertexAttribArray", index); };
    f.BindAttribLocation = [](GLuint program, GLuint index, const GLchar* name) {
        R().Record("glBindAttribLocation", program, index, name);
    };
    f.GetProgramiv = [](GLuint program, GLenum name, GLint* out) {
        R().Record("glGetProgramiv", program, name);
        // A program loaded from a binary has its own status, which takes precedence over the
        // general linkStatus. Log length counts the terminator: a log of 5 characters reports 6,
        // and an empty one reports 0.
        const auto fromBinary = R().m_programStatus.find(program);
        const GLint linked = fromBinary != R().m_programStatus.end() ? fromBinary->second : R().linkStatus;
        *out = name == GL_ACTIVE_ATTRIBUTES           ? static_cast<GLint>(R().activeAttributes.size())
               : name == GL_ACTIVE_UNIFORMS           ? static_cast<GLint>(R().activeUniforms.size())
               : name == GL_LINK_STATUS               ? linked
               : name == GL_PROGRAM_BINARY_LENGTH_OES ? static_cast<GLint>(R().programBinary.size())
               : name == GL_INFO_LOG_LENGTH ? static_cast<GLint>(R().linkLog.size() + (R().linkLog.empty() ? 0 : 1))
                                            : 0;
    };
    f.CreateShader = [](GLenum kind) {
        GLuint name = 0;
        GenNames(1, &name);
        R().Record("glCreateShader", kind, name);
        return name;
    };
    f.DeleteShader = [](GLuint shader) { R().Record("glDeleteShader", shader); };
    f.ShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* strings, const GLint*) {
        R().Record("glShaderSource", shader, count);
        std::string text;
        // The lengths argument is ignored, so each string must end in a null character. The pieces
        // are joined into one entry per call: "a" and "b" are stored as "ab".
        for (GLsizei i = 0; i < count; ++i)
            text += strings[i];
        R().shaderSources.push_back(text);
    };
    f.CompileShader = [](GLuint shader) { R().Record("glCompileShader", shader); };
    f.GetShaderiv = [](GLuint shader, GLenum name, GLint* out) {
        R().Record("glGetShaderiv", shader, name);
        *out = name == GL_COMPILE_STATUS     ? R().compileStatus
               : name == GL_INFO_LOG_LENGTH ? static_cast<GLint>(R().compileLog.size() + 1)
                                            : 0;
    };
    f.GetShaderInfoLog = [](GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* out) {
        R().Record("glGetShaderInfoLog", shader);
        // Leaves room for the terminator, so bufSize must be at least 1. With the log "error" and
        // a bufSize of 4, "err" is copied and the length is 3, which excludes the terminator.
        const size_t n = std::min(R().compileLog.size(), static_cast<size_t>(bufSize - 1));
        std::memcpy(out, R().compileLog.data(), n);
        out[n] = '\0';
        if (length)
            *length = static_cast<GLsizei>(n);
    };
    f.CreateProgram = []() {
        GLuint name = 0;
        GenNames(1, &name);
        R().Record("glCreateProgram", name);
        return name;
    };
    f.DeleteProgram = [](GLuint program) { R().Record("glDeleteProgram", program); };
    f.AttachShader = [](GLuint program, GLuint shader) { R().Record("glAttachShader", program, shader); };
    f.LinkProgram = [](GLuint program) {
        R().Record("glLinkProgram", program);
        // Linking from shaders discards the result of an earlier binary load, so the status goes
        // back to linkStatus. Without this, a program whose binary was refused would still read as
        // failed after a successful relink.
        R().m_programStatus.erase(program);
    };
    f.GetProgramInfoLog = [](GLuint program, GLsizei bufSize, GLsizei* length, GLchar* out) {
        R().Record("glGetProgramInfoLog", program);
        const size_t n = std::min(R().linkLog.size(), static_cast<size_t>(bufSize - 1));
        std::memcpy(out, R().linkLog.data(), n);
        out[n] = '\0';
        if (length)
            *length = static_cast<GLsizei>(n);
    };
    f.UseProgram = [](GLuint program) { R().Record("glUseProgram", program); };
    f.GetActiveAttrib = [](GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                           GLchar* name) {
        R().Record("glGetActiveAttrib", program, index);
        // at() throws for an index outside the test's list, so a wrong loop bound in the caller
        // shows up at once. Attributes have only a name here; size and type are the same for each.
        const std::string& text = R().activeAttributes.at(index);
        const size_t n = std::min(text.size(), static_cast<size_t>(bufSize - 1));
        std::memcpy(name, text.data(), n);
        name[n] = '\0';
        *length = static_cast<GLsizei>(n);
        *size = 1;
        *type = GL_FLOAT_VEC4;
    };
    f.GetActiveUniform = [](GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                            GLenum* type, GLchar* name) {
        R().Record("glGetActiveUniform", program, index);
        // Unlike attributes, uniforms carry the size and type the test gave them. The name is
        // returned as listed, including any "[0]" suffix, and is cut short if the buffer is too
        // small.
        const TavGLRecorder::Uniform& uniform = R().activeUniforms.at(index);
        const size_t n = std::min(uniform.name.size(), static_cast<size_t>(bufSize - 1));
        std::memcpy(name, uniform.name.data(), n);
        name[n] = '\0';
        if (length)
            *length = static_cast<GLsizei>(n);
        *size = uniform.size;
        *type = uniform.type;
    };
    f.GetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        R().Record("glGetUniformLocation", program, name);
        std::string wanted(name);
        // Both names are compared without their array suffix, so "lights", "lights[0]" and
        // "lights[2]" find the same uniform. The element number is dropped, and all three get the
        // location of the array itself.
        const size_t bracket = wanted.find('[');
        if (bracket != std::string::npos)
            wanted.resize(bracket);
        const auto& list = R().activeUniforms;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string known = list[i].name;
            const size_t cut = known.find('[');
            if (cut != std::string::npos)
                known.resize(cut);
            // A negative location in the test's list means none was chosen, and the position in
            // the list is used instead: the third uniform gets 2. A name that is not listed gives
            // -1, as in GL.
            if (known == wanted)
                return list[i].location >= 0 ? list[i].location : static_cast<GLint>(i);
        }
        return -1;
    };
    f.Uniform1i = [](GLint location, GLint value) {
        R().Record("glUniform1i", location, value);
        // Checked here because the value is stored directly instead of through RecordInts.
        if (R().recording)
            R().uniformValues[location] = {static_cast<float>(value)};
    };
    f.Uniform1fv = [](GLint l, GLsizei c, const GLfloat* v) { RecordFloats("glUniform1fv", l, c, 1, v); };
    f.Uniform2fv = [](GLint l, GLsizei c, const GLfloat* v) { RecordFloats("glUniform2fv", l, c, 2, v); };
    f.Uniform3fv = [](GLint l, GLsizei c, const GLfloat* v) { RecordFloats("glUniform3fv", l, c, 3, v); };
    f.Uniform4fv = [](GLint l, GLsizei c, const GLfloat* v) { RecordFloats("glUniform4fv", l, c, 4, v); };
    f.Uniform1iv = [](GLint l, GLsizei c, const GLint* v) { RecordInts("glUniform1iv", l, c, 1, v); };
    f.Uniform2iv = [](GLint l, GLsizei c, const GLint* v) { RecordInts("glUniform2iv", l, c, 2, v); };
    f.Uniform3iv = [](GLint l, GLsizei c, const GLint* v) { RecordInts("glUniform3iv", l, c, 3, v); };
    f.Uniform4iv = [](GLint l, GLsizei c, const GLint* v) { RecordInts("glUniform4iv", l, c, 4, v); };
    // The component count is per matrix, so a count of 2 keeps 18 floats here and 32 for the 4 by
    // 4 version.
    f.UniformMatrix3fv = [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) {
        RecordFloats("glUniformMatrix3fv", l, c, 9, v, t);
    };
    f.UniformMatrix4fv = [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) {
        RecordFloats("glUniformMatrix4fv", l, c, 16, v, t);
    };
    f.DrawArrays = [](GLenum mode, GLint first, GLsizei count) { R().Record("glDrawArrays", mode, first, count); };
    f.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        R().Record("glDrawElements", mode, count, type, indices);
    };
    f.TexParameterf = [](GLenum target, GLenum name, GLfloat value) {
        R().Record("glTexParameterf", target, name, value);
    };
    f.ActiveTexture = [](GLenum unit) { R().Record("glActiveTexture", unit); };
    f.GenTextures = [](GLsizei n, GLuint* out) {
        GenNames(n, out);
        R().Record("glGenTextures", n, out[0]);
    };
    f.DeleteTextures = [](GLsizei n, const GLuint* names) { R().Record("glDeleteTextures", n, names[0]); };
    f.BindTexture = [](GLenum target, GLuint name) { R().Record("glBindTexture", target, name); };
    f.TexParameteri = [](GLenum target, GLenum name, GLint value) { R().Record("glTexParameteri", target, name, value); };
    f.TexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                      GLenum type, const void* pixels) {
        R().Record("glTexImage2D", target, level, internal, w, h, border, format, type, pixels ? 1 : 0);
        // Bytes per pixel decide how much of the caller's memory is copied. A 4 by 2 GL_RGB image
        // of unsigned bytes takes 24 bytes, and the same size in 5_6_5 takes 16.
        size_t bytesPerPixel = 4;
        if (type == GL_UNSIGNED_BYTE)
            bytesPerPixel = format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2
                            : (format == GL_LUMINANCE || format == GL_ALPHA) ? 1 : 4;
        else if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_5_5_5_1 || type == GL_UNSIGNED_SHORT_4_4_4_4)
            bytesPerPixel = 2;
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        // Each call adds one entry, so uploads stay in step with the order of calls. Null pixels,
        // which only reserve storage, add an empty one.
        R().textureUploads.push_back(
            bytes ? std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(w) * h * bytesPerPixel)
                  : std::vector<uint8_t>());
    };
    f.CompressedTexImage2D = [](GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border,
                                GLsizei size, const void* data) {
        R().Record("glCompressedTexImage2D", target, level, internal, w, h, border, size);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Compressed uploads go in the same list as plain ones, in call order. The size argument
        // alone sets how much is read, so data must point to at least that many bytes.
        R().textureUploads.push_back(std::vector<uint8_t>(bytes, bytes + size));
    };
    f.PixelStorei = [](GLenum name, GLint value) { R().Record("glPixelStorei", name, value); };
    f.MapBufferOES = [](GLenum target, GLenum access) -> void* {
        R().Record("glMapBufferOES", target, access);
        // Only array buffers have contents to map. The pointer leads straight into the stored
        // bytes, so what the caller writes is what a later look at the buffer finds. A buffer with
        // no data gives null, which also lets a test exercise a failed map.
        if (target != GL_ARRAY_BUFFER)
            return nullptr;
        std::vector<uint8_t>& bytes = R().m_buffers[R().m_arrayBuffer];
        return bytes.empty() ? nullptr : bytes.data();
    };
    f.UnmapBufferOES = [](GLenum target) -> GLboolean {
        R().Record("glUnmapBufferOES", target);
        // The test chooses the result. GL_FALSE is how GL reports that the contents were lost
        // while mapped, but the stored bytes are left as they are.
        return R().unmapResult;
    };
    f.GenVertexArraysOES = [](GLsizei n, GLuint* out) {
        GenNames(n, out);
        R().Record("glGenVertexArraysOES", n, out[0]);
    };
    // The followed array buffer stays as it was, since in GL that binding does not belong to the
    // vertex array object.
    f.BindVertexArrayOES = [](GLuint name) { R().Record("glBindVertexArrayOES", name); };
    f.DeleteVertexArraysOES = [](GLsizei n, const GLuint* names) {
        R().Record("glDeleteVertexArraysOES", n, names[0]);
    };
    f.LabelObjectEXT = [](GLenum type, GLuint object, GLsizei, const GLchar* label) {
        R().Record("glLabelObjectEXT", type, object, label);
    };
    f.RenderbufferStorageMultisample = [](GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h) {
        R().Record("glRenderbufferStorageMultisample", target, samples, format, w, h);
    };
    f.DiscardFramebufferEXT = [](GLenum target, GLsizei count, const GLenum*) {
        R().Record("glDiscardFramebufferEXT", target, count);
    };
    f.ResolveMultisampleFramebufferAPPLE = [] { R().Record("glResolveMultisampleFramebufferAPPLE"); };
    f.GetProgramBinaryOES = [](GLuint program, GLsizei bufSize, GLsizei* length, GLenum* format, void* out) {
        R().Record("glGetProgramBinaryOES", program, bufSize);
        const std::string& binary = R().programBinary;
        // A negative bufSize becomes 0 before the cast; otherwise it would turn into a huge
        // unsigned number and the whole binary would be copied. The length reported is what was
        // copied, not the full size.
        const size_t n = std::min(binary.size(), static_cast<size_t>(std::max<GLsizei>(bufSize, 0)));
        std::memcpy(out, binary.data(), n);
        if (length)
            *length = static_cast<GLsizei>(n);
        *format = R().programBinaryFormat;
    };
    f.ProgramBinaryOES = [](GLuint program, GLenum format, const void* binary, GLint length) {
        R().Record("glProgramBinaryOES", program, format, length);
        R().programBinariesGiven.emplace_back(static_cast<const char*>(binary), static_cast<size_t>(length));
        // The load succeeds only if the format matches the one the test set and
        // programBinaryStatus allows it. As in GL, the outcome is seen through GL_LINK_STATUS. The
        // bytes are kept in either case, so a test can check what was offered.
        R().m_programStatus[program] = format == R().programBinaryFormat ? R().programBinaryStatus : GL_FALSE;
    };
    return f;
}

// The table is installed by address, so it needs static storage to outlive the recorder that
// installed it. It is built on first use.
const TavGLFunctions& Recording()
{
    static const TavGLFunctions s_functions = MakeRecording();
    return s_functions;
}

// "glUniform4fv(3,2)" gives "glUniform4fv", and text without a bracket is returned whole. The
// result points into the call's string, so it must not outlive that string.
std::string_view FunctionOf(const std::string& call)
{
    return std::string_view(call).substr(0, call.find('('));
}

} // namespace

TavGLRecorder::TavGLRecorder()
{
    // Set before the table is installed, so an entry called through the table finds a recorder.
    g_active = this;
    m_previous = TavGLSetFunctions(&Recording());
}

TavGLRecorder::~TavGLRecorder()
{
    // The table goes back first, so recording entries are out of use by the time the pointer is
    // cleared. The previous table must still exist at this point.
    TavGLSetFunctions(m_previous);
    g_active = nullptr;
}

TavGLRecorder* TavGLRecorder::Active()
{
    return g_active;
}

// Compares whole function names, so counting "glUniform1i" does not include "glUniform1iv".
size_t TavGLRecorder::Count(std::string_view function) const
{
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return FunctionOf(c) == function; }));
}

std::string TavGLRecorder::Last(std::string_view function) const
{
    // Searches from the newest call backwards and returns the full text with its arguments. An
    // empty string means the function was not called.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (FunctionOf(*it) == function)
            return *it;
    return {};
}

// The result follows the order of the calls, not the order of the names asked for, so it suits
// checks that one call came before another. With no match it is empty.
std::vector<std::string> TavGLRecorder::Only(std::initializer_list<std::string_view> functions) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        for (std::string_view f : functions)
            if (FunctionOf(c) == f)
                out.push_back(c);
    return out;
}
