/*
 * Fills the entry point table name by name and stops at the first one that cannot be found,
 * leaving the later pointers as they were.
 */
#include "platform/render/gl_api.h"

#include <SDL.h>

namespace echo {

bool GlApi::Load(const char** missing) {
#define ECHO_GL_LOAD(name, type)                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
    if (!name) {                                                 \
        if (missing) *missing = #name;                           \
        return false;                                            \
    }
    ECHO_GL_FUNCTIONS(ECHO_GL_LOAD)
#undef ECHO_GL_LOAD
    return true;
}

}  // namespace echo
