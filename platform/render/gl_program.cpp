/*
 * Compiles a vertex and a fragment shader, links them into one program and caches its uniform
 * locations. Build stops at the first failing stage and returns the driver's log. The setters
 * write to whichever program is current, so a successful Build and then Use must come before them.
 */
#include "platform/render/gl_program.h"

#include <vector>

namespace echo {

namespace {

Result<GLuint> Compile(const GlApi& gl, GLenum stage, const char* source) {
    GLuint shader = gl.glCreateShader(stage);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing zero and is 0 without a log; one zeroed char at
    // least keeps log.data() a valid empty string.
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
        gl_.glDeleteShader(*vs);
        return fs.error();
    }
    id_ = gl_.glCreateProgram();
    gl_.glAttachShader(id_, *vs);
    gl_.glAttachShader(id_, *fs);
    gl_.glLinkProgram(id_);
    // Deleting an attached shader just flags it; GL frees it once the program that holds it is
    // deleted.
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
    // A location of -1 is cached too, so an absent uniform costs one driver query, not one per
    // frame.
    locations_.emplace(name, location);
    return location;
}

}  // namespace echo
