#include "platform/render/window.h"

#include <SDL.h>

#include "platform/base/log.h"
#include "platform/input/sdl_input_source.h"

#if defined(__SANITIZE_ADDRESS__)
#define ECHO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ECHO_LEAK_CHECKED 1
#endif
#endif
#if defined(ECHO_LEAK_CHECKED) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace echo {
namespace {

/// Under the leak checker, every library loaded so far (the GL driver SDL opened for the window
/// among them) stays loaded until the process ends. The driver keeps blocks in its own globals;
/// once SDL unloads it at the window's close, nothing points at them any more and the checker
/// would report the driver's memory as the game's leak.
void KeepLoadedLibrariesForTheLeakCheck() {
#if defined(ECHO_LEAK_CHECKED) && defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return Error{std::string("cannot start video: ") + SDL_GetError()};
    // Gamepads are optional: without the subsystem the game still plays with keys, mouse and touch.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        LogInfo(std::string("window: no gamepad support here: ") + SDL_GetError());
#ifdef __EMSCRIPTEN__
    // WebGL2: a GLES 3.0 context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // A touch should not also act as a mouse click (the input source reads fingers itself).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    std::unique_ptr<Window> window(new Window());
    window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.size.x, options.size.y, flags);
    if (!window->window_) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return Error{"cannot open a window: " + why};
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) return Error{std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError()};
    const char* missing = nullptr;
    if (!window->gl_.Load(&missing))
        return Error{std::string("the OpenGL driver lacks ") + (missing ? missing : "a function")};
    // Some drivers (the offscreen one) have no swap interval to set; that is no error at start.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        LogInfo(std::string("window: no vsync here: ") + SDL_GetError());
    window->vsync_ = SDL_GL_GetSwapInterval() != 0;
    KeepLoadedLibrariesForTheLeakCheck();
    SetCurrentFramePacing(window.get());
    return window;
}

Window::~Window() {
    // Clears the registration only if it is still this window's; a pacing set by someone else in
    // the meantime must stay.
    if (CurrentFramePacing() == this) SetCurrentFramePacing(nullptr);
    // The context goes before the window it was created for.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

bool Window::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
            return false;  // resizes also reach the input source (screen size)
        case SDL_KEYDOWN:
            // The repeat check makes a held F11 toggle once instead of flipping the mode over and
            // over.
            if (event.key.keysym.scancode == SDL_SCANCODE_F11 && !event.key.repeat) {
                ToggleFullscreen();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void Window::PumpEvents(SdlInputSource* input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!HandleEvent(event) && input) input->HandleEvent(event);
    }
}

float Window::DisplayDpi() const {
    float dpi = 0.0f;
    // Asks only for the diagonal density; the null arguments skip the horizontal and vertical
    // ones.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) != 0) return 0.0f;
    return dpi;
}

void Window::ApplyCursor(bool locked, bool visible) {
    // Relative mode keeps the pointer in place and still reports its motion: the mouse turns the
    // camera while locked.
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0)
        SDL_SetWindowGrab(window_, locked ? SDL_TRUE : SDL_FALSE);
    // Locking wins over visible: a locked pointer is hidden even when visible is true.
    SDL_ShowCursor(visible && !locked ? SDL_ENABLE : SDL_DISABLE);
}

void Window::ToggleFullscreen() {
    // Flipped first so the call below can use the new state, and flipped back on failure so
    // Fullscreen() still matches the window.
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        LogWarning(std::string("window: fullscreen not switched: ") + SDL_GetError());
        fullscreen_ = !fullscreen_;
    }
}

void Window::SetVsync(bool on) {
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0)
        LogWarning(std::string("window: vsync not switched: ") + SDL_GetError());
    vsync_ = SDL_GL_GetSwapInterval() != 0;
}

void Window::Present() {
    if (targetFrameRate_ > 0) {
        // Counter ticks over frequency give seconds from an arbitrary start, so only differences
        // between two readings mean anything.
        const double now =
            static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
        const double period = 1.0 / targetFrameRate_;
        // Starts the schedule on first use, or restarts it when more than a period behind, so a
        // long stall is not followed by a burst of unpaced frames. A smaller delay keeps the
        // schedule and is caught up.
        if (nextFrameAt_ <= 0.0 || now - nextFrameAt_ > period) nextFrameAt_ = now;
        // At 50 frames per second the period is 0.02 s: a call 5 ms after the previous slot sleeps
        // 15 ms. The cast drops fractions of a millisecond, but the error does not add up, because
        // the next slot is counted from this slot and not from the wake-up time.
        if (nextFrameAt_ > now) SDL_Delay(static_cast<Uint32>((nextFrameAt_ - now) * 1000.0));
        nextFrameAt_ += period;
    }
    SDL_GL_SwapWindow(window_);
}

std::string Window::GlRendererName() const {
    // The driver can return null, for instance without a current context, and a std::string must
    // not be built from null.
    const GLubyte* name = gl_.glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace echo
