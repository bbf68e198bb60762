#pragma once
// Errors as values: expected failures (a missing file, a bad answer, a bad scene) come back as a
// Result holding either the value or an Error with a message for the log.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace echo {

/// An expected failure: a human-readable message naming what failed and where.
struct Error {
    std::string message;
};

/// Either a T or an Error; test with ok(), read with value() / error().
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    /// True when a value is held.
    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The held value; only when ok().
    T& value() & {
        assert(ok());
        return std::get<0>(data_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(data_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(data_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    /// The held error; only when !ok().
    const Error& error() const {
        assert(!ok());
        return std::get<1>(data_);
    }

private:
    std::variant<T, Error> data_;
};

/// A Result with no value: success or an Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    /// True on success.
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    /// The held error; only when !ok().
    const Error& error() const {
        assert(!ok_);
        return error_;
    }

private:
    Error error_;
    bool ok_ = true;
};

/// Shorthand for a successful Result<void>.
inline Result<void> Ok() {
    return {};
}

}  // namespace echo
