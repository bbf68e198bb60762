#pragma once
// A parsed JSON document for configuration files (scene files, settings, the preferences file).
// Objects keep their key order; parsing is strict and reports the line and column of a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace echo::json {

struct Member;

/// The kind of a JSON value.
enum class Kind { Null, Bool, Number, String, Array, Object };

/// One JSON value: null, a bool, a number, a text, an array or an object with ordered keys.
class Value {
public:
    /// A null value.
    Value();
    /// A bool value.
    Value(bool b);
    /// An integer number (IsInteger() is true).
    Value(std::int64_t i);
    /// An integer number; the int overload keeps Value(5) from choosing bool.
    Value(int i) : Value(static_cast<std::int64_t>(i)) {}
    /// A number; integral doubles within int64 range also read as integers.
    Value(double d);
    /// A text value; the text must be UTF-8.
    Value(std::string s);
    /// A text value from a C string (keeps literals from choosing bool).
    Value(const char* s) : Value(std::string(s)) {}
    /// A text value.
    Value(std::string_view s) : Value(std::string(s)) {}

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    /// An empty object.
    static Value Object();
    /// An empty array.
    static Value Array();

    /// The kind of this value.
    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }
    /// True for a number written without fraction or exponent that fits int64, or an integral
    /// number within int64 range.
    bool IsInteger() const { return kind_ == Kind::Number && isInteger_; }

    /// The bool; asserts IsBool(), false otherwise.
    bool AsBool() const;
    /// The number as int64: exact when IsInteger(), else truncated toward zero and clamped to the
    /// int64 range; asserts IsNumber(), 0 otherwise.
    std::int64_t AsInt64() const;
    /// The number as double; asserts IsNumber(), 0 otherwise.
    double AsDouble() const;
    /// The text; asserts IsString(), an empty text otherwise.
    const std::string& AsString() const;

    /// Number of items of an array or members of an object; 0 for other kinds.
    std::size_t Size() const;
    /// The array item at index; asserts IsArray() and index < Size().
    const Value& operator[](std::size_t index) const;
    /// The value of the member named key, or null when absent or when this is not an object.
    const Value* Find(std::string_view key) const;
    /// The members of an object in their order; empty for other kinds.
    const std::vector<Member>& Members() const;
    /// The items of an array; empty for other kinds.
    const std::vector<Value>& Items() const;

    /// Sets the member key (replacing its value in place when present, else appending); asserts
    /// IsObject().
    Value& Set(std::string_view key, Value value);
    /// Appends an item; asserts IsArray().
    Value& Push(Value value);

    /// Deep equality; numbers compare by value, objects by members in order.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend struct ValueAccess;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    bool isInteger_ = false;
    std::int64_t int_ = 0;
    double double_ = 0.0;
    std::string string_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

/// One key and its value inside an object.
struct Member {
    std::string key;
    Value value;
};

/// Deepest nesting of arrays and objects that Parse and the record reader accept.
inline constexpr int kMaxDepth = 256;

/// Parses one JSON document strictly (RFC 8259, UTF-8 validated, no duplicate keys, numbers
/// within double range); the error message names line and column, e.g. "line 3, column 7: ...".
Result<Value> Parse(std::string_view text);

/// Writes a value as JSON: compact on one line, or pretty with two-space indentation.
/// Non-finite numbers are written as null; invalid UTF-8 in texts becomes U+FFFD.
std::string Write(const Value& value, bool pretty = false);

}  // namespace echo::json
