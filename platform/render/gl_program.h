#pragma once
// One linked GLSL program with its uniform locations looked up once by name.

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "platform/base/result.h"
#include "platform/render/gl_api.h"

namespace echo {

/// A vertex + fragment program. Main thread, with its context current.
class GlProgram {
public:
    explicit GlProgram(const GlApi& gl) : gl_(gl) {}
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links; an error with the driver's log when either fails.
    Result<void> Build(const char* vertexSource, const char* fragmentSource);
    /// Makes this the current program.
    void Use() const { gl_.glUseProgram(id_); }
    /// The location of uniform name (-1 when the program has none such; setting it is then a no-op).
    GLint Location(const char* name);

    void Set(const char* name, int v) { gl_.glUniform1i(Location(name), v); }
    void Set(const char* name, float v) { gl_.glUniform1f(Location(name), v); }
    void Set(const char* name, const glm::vec2& v) { gl_.glUniform2f(Location(name), v.x, v.y); }
    void Set(const char* name, const glm::vec3& v) { gl_.glUniform3f(Location(name), v.x, v.y, v.z); }
    void Set(const char* name, const glm::vec4& v) { gl_.glUniform4f(Location(name), v.x, v.y, v.z, v.w); }
    void Set(const char* name, const glm::mat4& m) { gl_.glUniformMatrix4fv(Location(name), 1, GL_FALSE, &m[0][0]); }

private:
    const GlApi& gl_;
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace echo
