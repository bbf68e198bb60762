#pragma once
// Pictures by name for sprites: a few built in, more registered by the game (flags).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace echo {

/// An RGBA8 picture, rows top-down, straight alpha.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    /// Moves whenever the pixels are replaced (the renderer re-uploads then).
    std::uint64_t version = 0;
};

/// Process-wide pictures by name. Main thread only.
class PictureLibrary {
public:
    /// The library every sprite reads.
    static PictureLibrary& Current();
    /// Stores picture under name, replacing an older one.
    void Add(std::string name, Picture picture);
    /// The picture called name (the built-in "white", "circle" and "star" made on first use), or
    /// nullptr.
    const Picture* Find(std::string_view name);

private:
    struct Slot {
        std::string name;
        Picture picture;
    };
    std::vector<std::unique_ptr<Slot>> slots_;  // stable addresses for Find's callers
    std::uint64_t versions_ = 0;
};

}  // namespace echo
