/*
 * Holds the renderer's table of OpenGL functions. One macro list pairs each entry point with its
 * pointer type and is expanded twice, here to declare the members and in Load to fill them, so the
 * declared and the loaded set cannot drift apart. The pointers start null, and Load must succeed
 * with a context current before calls go through them. GlProgram and the renderer's Impl keep a
 * reference to the table, not a copy, so it must outlive them. To use another GL function, add one
 * line to the list.
 */
#pragma once
// The OpenGL functions the renderer calls, loaded at run time from the current context through
// SDL_GL_GetProcAddress. Loading them ourselves keeps us off a loader library and lets the same
// table serve a GLES context later; the types and enums come from the system's glcorearb.h.

#include <GL/glcorearb.h>

namespace echo {

// X(name, PFN type) for every entry point in use.
#define ECHO_GL_FUNCTIONS(X)                                       \
    X(glGetError, PFNGLGETERRORPROC)                               \
    X(glGetString, PFNGLGETSTRINGPROC)                             \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                         \
    X(glEnable, PFNGLENABLEPROC)                                   \
    X(glDisable, PFNGLDISABLEPROC)                                 \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                             \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)             \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                             \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                             \
    X(glCullFace, PFNGLCULLFACEPROC)                               \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                     \
    X(glViewport, PFNGLVIEWPORTPROC)                               \
    X(glScissor, PFNGLSCISSORPROC)                                 \
    X(glClear, PFNGLCLEARPROC)                                     \
    X(glClearColor, PFNGLCLEARCOLORPROC)                           \
    X(glClearDepth, PFNGLCLEARDEPTHPROC)                           \
    X(glColorMask, PFNGLCOLORMASKPROC)                             \
    X(glReadPixels, PFNGLREADPIXELSPROC)                           \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                         \
    X(glFinish, PFNGLFINISHPROC)                                   \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                           \
    X(glDrawBuffer, PFNGLDRAWBUFFERPROC)                           \
    X(glCreateShader, PFNGLCREATESHADERPROC)                       \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                       \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                     \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                         \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)               \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                       \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                     \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                       \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                         \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                       \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                     \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                           \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)           \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                             \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                             \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                             \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                             \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                             \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)               \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                           \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                     \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                           \
    X(glBufferData, PFNGLBUFFERDATAPROC)                           \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                     \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                 \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)           \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                 \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)         \
    X(glVertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)         \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                       \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)     \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                           \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                         \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                   \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                         \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                     \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                           \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                     \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                     \
    X(glTexParameterfv, PFNGLTEXPARAMETERFVPROC)                   \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                   \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                 \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)           \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                 \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)       \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)

/// Entry points of the current GL context. Load once after making the context current.
struct GlApi {
// Each member bears the GL function's own name, so a call reads like plain GL with an object in
// front, and Load can turn the same token into the string it looks up. X(glClear, PFNGLCLEARPROC)
// becomes the member "PFNGLCLEARPROC glClear = nullptr". The null start gives the pointers a
// defined value before Load; calling through one at that point, or through one a failed Load did
// not reach, is undefined behaviour.
#define ECHO_GL_DECLARE(name, type) type name = nullptr;
    // The list expands to plain pointer members, so copying a GlApi copies the addresses found for
    // the context that was current at Load. On some platforms such addresses hold for that context
    // alone, so a new context needs a new Load. The small helper macro is undefined right after
    // use to keep it out of the including files, whereas the list macro must stay defined because
    // Load expands it as well.
    ECHO_GL_FUNCTIONS(ECHO_GL_DECLARE)
#undef ECHO_GL_DECLARE

    /// Looks every entry point up with SDL_GL_GetProcAddress; false (and the first missing name in
    /// missing) when one is absent.
    bool Load(const char** missing = nullptr);
};

}  // namespace echo
