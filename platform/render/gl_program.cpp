/*
 * Turns GLSL source text into one linked program. Build runs both stages through Compile, which
 * first adapts the text to the context, then links them; a failed step comes back as an Error
 * carrying the driver's log. Location serves the Set overloads and remembers each lookup by name.
 */
#include "platform/render/gl_program.h"

#include <cstring>
#include <string>
#include <vector>

namespace echo {

namespace {

// The shaders are written once as GLSL 3.30; a GLES 3.0 context (WebGL2) takes the same text as
// GLSL ES 3.00 behind its own version line and default precisions.
std::string ForThisContext(const char* source) {
#ifdef __EMSCRIPTEN__
    constexpr const char* kDesktop = "#version 330 core\n";
    // Only a source that begins with exactly this line is rewritten, since GLSL wants the version
    // first; other text passes unchanged.
    if (std::strncmp(source, kDesktop, std::strlen(kDesktop)) == 0) {
        return std::string(
                   "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                   "precision highp sampler2D;\nprecision highp sampler2DShadow;\n") +
               (source + std::strlen(kDesktop));
    }
#endif
    return source;
}

Result<GLuint> Compile(const GlApi& gl, GLenum stage, const char* desktopSource) {
    GLuint shader = gl.glCreateShader(stage);
    const std::string text = ForThisContext(desktopSource);
    const char* source = text.c_str();
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A reported length of 0 still gives one zeroed byte, so log.data() is a terminated string
    // either way.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    gl.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    gl.glDeleteShader(shader);
    return Error{std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data()};
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) gl_.glDeleteProgram(id_);
}

Result<void> GlProgram::Build(const char* vertexSource, const char* fragmentSource) {
    auto vs = Compile(gl_, GL_VERTEX_SHADER, vertexSource);
    if (!vs) return vs.error();
    auto fs = Compile(gl_, GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        // The vertex stage has compiled by now and nothing else holds its name.
        gl_.glDeleteShader(*vs);
        return fs.error();
    }
    // Stored before the link is checked, so the destructor frees the program after a failed link
    // too.
    id_ = gl_.glCreateProgram();
    gl_.glAttachShader(id_, *vs);
    gl_.glAttachShader(id_, *fs);
    gl_.glLinkProgram(id_);
    // Attached shaders are only marked here; GL drops them together with the program.
    gl_.glDeleteShader(*vs);
    gl_.glDeleteShader(*fs);
    GLint ok = 0;
    gl_.glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok) return {};
    GLint length = 0;
    gl_.glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    gl_.glGetProgramInfoLog(id_, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return Error{std::string("link: ") + log.data()};
}

GLint GlProgram::Location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const GLint location = gl_.glGetUniformLocation(id_, name);
    // A -1 is kept as well, so a missing uniform is asked for once.
    locations_.emplace(name, location);
    return location;
}

}  // namespace echo
