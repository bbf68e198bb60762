#pragma once
// A small generic reader for JSON files that hold one list under the member "names"
// ({"names":[{...},{...}]}): the nickname files.

#include <string_view>
#include <tuple>
#include <vector>

#include "platform/base/result.h"
#include "platform/json/record.h"

namespace echo::game {

/// The top-level object of a list file: one member "names", an array of T.
template <class T>
struct Wrapper {
    std::vector<T> names;
};

template <class T>
constexpr auto EchoJsonFields(const Wrapper<T>*) {
    return std::make_tuple(json::detail::MakeField("names", &Wrapper<T>::names));
}

/// Reads list files into arrays of their element record.
struct JsonRead {
    /// The "names" array of text (other members ignored); an error naming the first fault.
    template <class T>
    static Result<std::vector<T>> FromJson(std::string_view text) {
        Result<Wrapper<T>> read = json::FromJson<Wrapper<T>>(text);
        if (!read.ok()) return read.error();
        return std::move(read).value().names;
    }
};

}  // namespace echo::game
