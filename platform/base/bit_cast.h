#pragma once
// BitCast: the bits of one trivially copyable value read as another type of the same size;
// std::bit_cast where the standard library has it, a copy of the bytes where it does not.

#include <cstring>
#include <type_traits>
#include <version>
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace echo {

/// The object representation of from, as a To (both trivially copyable, of equal size).
template <class To, class From>
To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of equal size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

}  // namespace echo
