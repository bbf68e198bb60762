#include "platform/render/gl_api.h"

#include <SDL.h>

#include <string_view>

#ifdef __EMSCRIPTEN__
// The GLES 3.0 functions of the page's WebGL2 library (types as in glcorearb.h).
extern "C" void glDrawBuffers(GLsizei count, const GLenum* buffers);
extern "C" void glClearDepthf(GLfloat depth);
#endif

namespace echo {

#ifdef __EMSCRIPTEN__
namespace {

// The two desktop entry points WebGL2 lacks, on their GLES equivalents.
void APIENTRY DrawBufferOnGles(GLenum buffer) {
    ::glDrawBuffers(1, &buffer);
}
void APIENTRY ClearDepthOnGles(GLdouble depth) {
    ::glClearDepthf(static_cast<GLfloat>(depth));
}

void* GetProcAddress(const char* name) {
    if (std::string_view(name) == "glDrawBuffer") return reinterpret_cast<void*>(&DrawBufferOnGles);
    if (std::string_view(name) == "glClearDepth") return reinterpret_cast<void*>(&ClearDepthOnGles);
    return SDL_GL_GetProcAddress(name);
}

}  // namespace
#else
#define GetProcAddress SDL_GL_GetProcAddress
#endif

bool GlApi::Load(const char** missing) {
#define ECHO_GL_LOAD(name, type)                          \
    name = reinterpret_cast<type>(GetProcAddress(#name)); \
    if (!name) {                                          \
        if (missing) *missing = #name;                    \
        return false;                                     \
    }
    ECHO_GL_FUNCTIONS(ECHO_GL_LOAD)
#undef ECHO_GL_LOAD
    return true;
}

}  // namespace echo
