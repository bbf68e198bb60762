/*
 * Holds the JSON tree: a Value carries a kind plus the storage for that kind, and the kind decides
 * which storage the accessors look at. Parse runs a TreeBuilder over a Reader, recursing once per
 * nested container, and returns a tree only when the whole text was consumed. Write walks a tree
 * the same way and sends it to a Writer. Object members stay in a vector in insertion order, which
 * lookup, comparison and output all follow.
 */
#include "platform/json/value.h"

#include <cassert>
#include <cmath>
#include <unordered_set>

#include "platform/json/reader.h"
#include "platform/json/writer.h"

namespace echo::json {
namespace {

// Doubles in [-2^63, 2^63) convert to int64 exactly when integral.
constexpr double kInt64Low = -9223372036854775808.0;
// Exclusive bound: INT64_MAX has no exact double and would round up to 2^63, which no longer fits
// int64.
constexpr double kInt64High = 9223372036854775808.0;

// Accessors that return references hand these out when the kind does not match, so the reference
// never dangles on a temporary.
const std::string kEmptyString;
const std::vector<Value> kNoItems;
const std::vector<Member> kNoMembers;

}  // namespace

Value::Value() = default;
Value::Value(bool b) : kind_(Kind::Bool), bool_(b) {}
// Both forms are kept because a double cannot hold every int64: 9007199254740993 stays exact in
// int_ while double_ becomes 9007199254740992.
Value::Value(std::int64_t i) : kind_(Kind::Number), isInteger_(true), int_(i), double_(static_cast<double>(i)) {}
Value::Value(double d) : kind_(Kind::Number), double_(d) {
    // A whole double in range counts as an integer, so 3.0 sets int_ to 3 while 2.5 and 1e300 stay
    // plain doubles. The range test must come before the cast, which is undefined for values int64
    // cannot hold.
    if (std::isfinite(d) && d == std::trunc(d) && d >= kInt64Low && d < kInt64High) {
        isInteger_ = true;
        int_ = static_cast<std::int64_t>(d);
    }
}
Value::Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

Value Value::Object() {
    Value v;
    v.kind_ = Kind::Object;
    return v;
}

Value Value::Array() {
    Value v;
    v.kind_ = Kind::Array;
    return v;
}

// Lets the parser hand over members it has already checked for repeated keys.
struct ValueAccess {
    // Moves the list in whole, avoiding the scan over earlier members that Set makes for each key.
    // The caller must guarantee distinct keys, since Find only ever returns the first match.
    static Value MakeObject(std::vector<Member> members) {
        Value v = Value::Object();
        v.members_ = std::move(members);
        return v;
    }
};

bool Value::AsBool() const {
    assert(IsBool());
    return kind_ == Kind::Bool && bool_;
}

// Integers come back exactly; other numbers are cut toward zero and clamped, so -2.7 gives -2 and
// 1e300 gives INT64_MAX. With asserts compiled out, a value that is not a number gives 0.
std::int64_t Value::AsInt64() const {
    assert(IsNumber());
    if (kind_ != Kind::Number) return 0;
    if (isInteger_) return int_;
    // NaN needs its own test: both range comparisons below are false for it, and it would reach
    // the cast.
    if (std::isnan(double_)) return 0;
    if (double_ <= kInt64Low) return INT64_MIN;
    if (double_ >= kInt64High) return INT64_MAX;
    return static_cast<std::int64_t>(double_);
}

double Value::AsDouble() const {
    assert(IsNumber());
    return kind_ == Kind::Number ? double_ : 0.0;
}

const std::string& Value::AsString() const {
    assert(IsString());
    return kind_ == Kind::String ? string_ : kEmptyString;
}

std::size_t Value::Size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    return 0;
}

// The index must be below Size() of an array; there is no fallback element as in the other
// accessors.
const Value& Value::operator[](std::size_t index) const {
    assert(IsArray() && index < items_.size());
    return items_[index];
}

// A null pointer means no such key or not an object; a key present with JSON null gives a pointer
// to a Null value. Adding members can move the storage and invalidate the pointer.
const Value* Value::Find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    for (const Member& m : members_) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

const std::vector<Member>& Value::Members() const {
    return kind_ == Kind::Object ? members_ : kNoMembers;
}

const std::vector<Value>& Value::Items() const {
    return kind_ == Kind::Array ? items_ : kNoItems;
}

// Replacing a value keeps the member's position, so output order is that of first insertion.
Value& Value::Set(std::string_view key, Value value) {
    assert(IsObject());
    for (Member& m : members_) {
        if (m.key == key) {
            m.value = std::move(value);
            return *this;
        }
    }
    members_.push_back(Member{std::string(key), std::move(value)});
    return *this;
}

Value& Value::Push(Value value) {
    assert(IsArray());
    items_.push_back(std::move(value));
    return *this;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return a.bool_ == b.bool_;
        case Kind::Number:
            // Integers compare through int_, because distinct large ones can share the same
            // double.
            if (a.isInteger_ && b.isInteger_) return a.int_ == b.int_;
            return a.double_ == b.double_;
        case Kind::String:
            return a.string_ == b.string_;
        case Kind::Array:
            return a.items_ == b.items_;
        case Kind::Object: {
            if (a.members_.size() != b.members_.size()) return false;
            for (std::size_t i = 0; i < a.members_.size(); ++i) {
                // Members are compared position by position, so {"a":1,"b":2} and {"b":2,"a":1}
                // are not equal.
                if (a.members_[i].key != b.members_[i].key || !(a.members_[i].value == b.members_[i].value)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

namespace {

// Builds a Value tree from a Reader; depth counts the containers around the current value.
class TreeBuilder {
public:
    explicit TreeBuilder(Reader& r) : r_(r) {}

    bool ReadValue(Value& out, int depth) {
        switch (r_.Peek()) {
            case '{':
                return ReadObject(out, depth);
            case '[':
                return ReadArray(out, depth);
            case '"': {
                std::string s;
                if (!r_.ReadString(s)) return false;
                out = Value(std::move(s));
                return true;
            }
            case 't':
            case 'f': {
                bool b = false;
                if (!r_.ReadBool(b)) return false;
                out = Value(b);
                return true;
            }
            case 'n': {
                if (!r_.ReadNull()) return false;
                out = Value();
                return true;
            }
            // Peek gives '\0' both at the end and for a real zero byte in the text; Remaining
            // tells them apart.
            case '\0':
                if (r_.Remaining() == 0) return r_.Fail("unexpected end of text");
                return r_.Fail("expected a value");
            default: {
                char c = r_.Peek();
                if (c != '-' && (c < '0' || c > '9')) return r_.Fail("expected a value");
                bool isInteger = false;
                std::int64_t i = 0;
                double d = 0.0;
                if (!r_.ReadNumber(isInteger, i, d)) return false;
                // An int64 literal keeps its exact digits here. A literal such as 1e3 arrives as a
                // double, and the Value(double) constructor then turns it into the integer 1000.
                out = isInteger ? Value(i) : Value(d);
                return true;
            }
        }
    }

private:
    bool ReadObject(Value& out, int depth) {
        // The container counts itself, so the root is checked as level 1. Checking before any
        // descent bounds the recursion.
        if (!r_.CheckDepth(depth + 1) || !r_.Consume('{')) return false;
        std::vector<Member> members;
        if (!r_.TryTake('}')) {
            std::unordered_set<std::string> keys;  // used once the object grows large
            bool more = true;
            while (more) {
                std::string_view key;
                if (!r_.ReadKey(key)) return false;
                if (IsRepeated(members, keys, key)) return r_.Fail("repeated key \"" + std::string(key) + "\"");
                // The key is copied before the value is read, because a nested object's ReadKey
                // invalidates the view.
                members.push_back(Member{std::string(key), Value()});
                if (!ReadValue(members.back().value, depth + 1)) {
                    // Each level adds its name as the recursion unwinds, which yields the
                    // innermost-first order NoteField expects.
                    r_.NoteField(members.back().key);
                    return false;
                }
                if (!r_.NextOrClose('}', more)) return false;
            }
        }
        out = ValueAccess::MakeObject(std::move(members));
        return true;
    }

    // Small objects are searched in place; large ones through a set so that hostile input
    // with many keys cannot make the check quadratic.
    static bool IsRepeated(const std::vector<Member>& members, std::unordered_set<std::string>& keys,
                           std::string_view key) {
        constexpr std::size_t kLinear = 16;
        // The first 16 keys are checked by scanning. The 17th finds 16 members and an empty set,
        // so the set is filled from them; from then on each key is looked up and added by the one
        // insert below.
        if (members.size() < kLinear) {
            for (const Member& m : members) {
                if (m.key == key) return true;
            }
            return false;
        }
        if (keys.empty()) {
            for (const Member& m : members) keys.insert(m.key);
        }
        // insert reports false in second when the key was already there.
        return !keys.insert(std::string(key)).second;
    }

    bool ReadArray(Value& out, int depth) {
        if (!r_.CheckDepth(depth + 1) || !r_.Consume('[')) return false;
        Value array = Value::Array();
        if (!r_.TryTake(']')) {
            bool more = true;
            std::size_t index = 0;
            while (more) {
                Value item;
                if (!ReadValue(item, depth + 1)) {
                    r_.NoteIndex(index);
                    return false;
                }
                array.Push(std::move(item));
                ++index;
                if (!r_.NextOrClose(']', more)) return false;
            }
        }
        out = std::move(array);
        return true;
    }

    Reader& r_;
};

void WriteIndent(Writer& w, int level) {
    w.Char('\n');
    for (int i = 0; i < level; ++i) w.Raw("  ");
}

void WriteValue(Writer& w, const Value& v, bool pretty, int level) {
    switch (v.kind()) {
        case Kind::Null:
            w.Null();
            break;
        case Kind::Bool:
            w.Bool(v.AsBool());
            break;
        case Kind::Number:
            // Going through int64 keeps digits that the double form would lose above 2^53.
            if (v.IsInteger()) {
                w.Int(v.AsInt64());
            } else {
                w.Double(v.AsDouble());
            }
            break;
        case Kind::String:
            w.String(v.AsString());
            break;
        case Kind::Array: {
            w.Char('[');
            bool first = true;
            for (const Value& item : v.Items()) {
                if (!first) w.Char(',');
                first = false;
                if (pretty) WriteIndent(w, level + 1);
                WriteValue(w, item, pretty, level + 1);
            }
            // Skipped when nothing was written, so an empty array stays [] even in pretty form.
            if (pretty && !first) WriteIndent(w, level);
            w.Char(']');
            break;
        }
        case Kind::Object: {
            w.Char('{');
            bool first = true;
            for (const Member& m : v.Members()) {
                if (!first) w.Char(',');
                first = false;
                if (pretty) WriteIndent(w, level + 1);
                w.String(m.key);
                w.Raw(pretty ? ": " : ":");
                WriteValue(w, m.value, pretty, level + 1);
            }
            if (pretty && !first) WriteIndent(w, level);
            w.Char('}');
            break;
        }
    }
}

}  // namespace

Result<Value> Parse(std::string_view text) {
    Reader r(text);
    Value root;
    TreeBuilder builder(r);
    // ExpectEnd runs only after a complete value and rejects trailing text, so "1 2" fails
    // although 1 was read.
    if (builder.ReadValue(root, 0) && r.ExpectEnd()) return root;
    return r.MakeError();
}

std::string Write(const Value& value, bool pretty) {
    Writer w;
    WriteValue(w, value, pretty, 0);
    return w.Take();
}

}  // namespace echo::json
