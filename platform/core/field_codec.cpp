/*
 * Turns JSON values into field values and reports a mismatch as an error text instead of throwing.
 * The readers check the kind of a value first, then its range or shape, and assign the output only
 * once the value is accepted, except that ReadFloats and ReadStruct fill theirs piece by piece.
 * ReadStruct walks the keys of an object and hands each to its field's own read function, so
 * nested records recurse through the FieldInfo table. Each level puts its part of the path in
 * front of an error on the way out.
 */
#include "platform/core/field_codec.h"

#include <cmath>

#include "platform/core/transform.h"
#include "platform/json/value.h"

namespace echo {

namespace {

// The article is part of each text, so Expected can join it straight into "expected a list, got a
// text".
const char* KindName(const json::Value& v) {
    switch (v.kind()) {
        case json::Kind::Null:
            return "null";
        case json::Kind::Bool:
            return "a bool";
        case json::Kind::Number:
            return "a number";
        case json::Kind::String:
            return "a text";
        case json::Kind::Array:
            return "a list";
        case json::Kind::Object:
            return "an object";
    }
    // Reached only if kind() returns something outside the listed enumerators; the switch has no
    // default.
    return "a value";
}

Error Expected(std::string_view what, const json::Value& v) {
    return Error{"expected " + std::string(what) + ", got " + KindName(v)};
}

// Returns -1 for a character that is not a hex digit, so callers must test the sign before
// combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Called once per nesting level, innermost first. A message that already starts with a path is
// joined without a colon, so "[1]" plus ".size: bad" gives "[1].size: bad", while a plain message
// gets ": " before it. An error text that starts with '[' or '.' is therefore taken for a path.
Error PrefixFieldError(std::string_view prefix, const Error& error) {
    const std::string& m = error.message;
    if (!m.empty() && (m.front() == '[' || m.front() == '.')) return Error{std::string(prefix) + m};
    return Error{std::string(prefix) + ": " + m};
}

namespace codec {

Result<void> ReadBool(bool& out, const json::Value& v) {
    if (!v.IsBool()) return Expected("true or false", v);
    out = v.AsBool();
    return Ok();
}

// Both bounds are inclusive. A number that is not an integer gets its own message, because "got a
// number" would not explain the refusal.
Result<void> ReadInteger(std::int64_t& out, const json::Value& v, std::int64_t lo, std::int64_t hi) {
    if (!v.IsNumber()) return Expected("an integer", v);
    if (!v.IsInteger()) return Error{"expected an integer, got a fraction or an out-of-range number"};
    std::int64_t i = v.AsInt64();
    if (i < lo || i > hi) {
        return Error{"integer " + std::to_string(i) + " out of range [" + std::to_string(lo) + ", " +
                     std::to_string(hi) + "]"};
    }
    out = i;
    return Ok();
}

// Goes through the signed reader, which refuses negatives, and then applies the field's own limit.
// For an 8-bit field 300 passes the first check and fails against hi = 255. Accepted values end at
// INT64_MAX even when hi is larger.
Result<void> ReadUnsigned(std::uint64_t& out, const json::Value& v, std::uint64_t hi) {
    std::int64_t i = 0;
    auto r = ReadInteger(i, v, 0, INT64_MAX);
    if (!r) return r;
    if (static_cast<std::uint64_t>(i) > hi) {
        return Error{"integer " + std::to_string(i) + " out of range [0, " + std::to_string(hi) + "]"};
    }
    out = static_cast<std::uint64_t>(i);
    return Ok();
}

Result<void> ReadNumber(double& out, const json::Value& v) {
    if (!v.IsNumber()) return Expected("a number", v);
    out = v.AsDouble();
    return Ok();
}

Result<void> ReadString(std::string& out, const json::Value& v) {
    if (!v.IsString()) return Expected("a text", v);
    out = v.AsString();
    return Ok();
}

// out needs room for count floats, and the list must have exactly that length. Items before a bad
// one are already written when an error returns, so callers here pass a local array and copy it on
// success.
Result<void> ReadFloats(float* out, int count, const json::Value& v) {
    if (!v.IsArray() || v.Size() != static_cast<std::size_t>(count)) {
        return Error{"expected a list of " + std::to_string(count) + " numbers"};
    }
    for (int k = 0; k < count; ++k) {
        const json::Value& item = v[static_cast<std::size_t>(k)];
        if (!item.IsNumber()) return Error{"expected a list of " + std::to_string(count) + " numbers"};
        double d = item.AsDouble();
        // The limit lies just under the largest float, about 3.4e38, so the cast below cannot
        // overflow.
        if (std::fabs(d) > 3.0e38) return Error{"number out of range"};
        out[k] = static_cast<float>(d);
    }
    return Ok();
}

// The list length picks the form: three numbers are Euler angles, four are a quaternion. Errors
// inside a four-number list are replaced by the general message that names both forms.
Result<void> ReadQuat(glm::quat& out, const json::Value& v) {
    if (v.IsArray() && v.Size() == 3) {
        float e[3];
        auto r = ReadFloats(e, 3, v);
        if (!r) return r;
        out = QuatFromEuler(glm::vec3(e[0], e[1], e[2]));
        return Ok();
    }
    float q[4];
    if (!v.IsArray() || v.Size() != 4 || !ReadFloats(q, 4, v)) {
        return Error{"expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]"};
    }
    // The file order is x, y, z, w, but this constructor takes w first. The result is scaled to
    // unit length, so [0, 0, 0, 2] is stored as w = 1.
    glm::quat value(q[3], q[0], q[1], q[2]);
    float length = glm::length(value);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 1e-6f) || !std::isfinite(length)) return Error{"a quaternion of zero length"};
    out = value / length;
    return Ok();
}

Result<void> ReadColor(Color& out, const json::Value& v) {
    const char* expected = "expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"";
    if (v.IsString()) {
        const std::string& s = v.AsString();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return Error{expected};
        float channels[4] = {1, 1, 1, 1};
        // Each round reads two digits after the '#': size 7 gives three rounds and leaves alpha at
        // 1, size 9 gives four. "#FF8000" becomes 1, 128/255 (about 0.502), 0, 1.
        for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
            int hi = HexDigit(s[1 + 2 * k]);
            int lo = HexDigit(s[2 + 2 * k]);
            if (hi < 0 || lo < 0) return Error{expected};
            channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color{channels[0], channels[1], channels[2], channels[3]};
        return Ok();
    }
    if (!v.IsArray() || (v.Size() != 3 && v.Size() != 4)) return Error{expected};
    float c[4] = {1, 1, 1, 1};
    auto r = ReadFloats(c, static_cast<int>(v.Size()), v);
    if (!r) return Error{expected};
    out = Color{c[0], c[1], c[2], c[3]};
    return Ok();
}

// names may be null for an enum without registered names; then only an integer is accepted, with
// no check against a list. With names, a text must match an entry exactly and a number must equal
// some entry's value.
Result<void> ReadEnum(std::int64_t& out, const json::Value& v, const EnumInfo* names) {
    if (names && v.IsString()) {
        for (const auto& [name, value] : names->entries) {
            if (name == v.AsString()) {
                out = value;
                return Ok();
            }
        }
        // The failure message lists the accepted names, so a typo can be corrected from the log
        // alone.
        std::string known;
        for (const auto& entry : names->entries) known += (known.empty() ? "" : ", ") + entry.first;
        return Error{"\"" + v.AsString() + "\" is not a value of " + names->name + " (" + known + ")"};
    }
    if (!v.IsInteger()) return Expected(names ? "a value name or number" : "a number", v);
    std::int64_t i = v.AsInt64();
    if (names) {
        bool known = false;
        for (const auto& entry : names->entries) known = known || entry.second == i;
        if (!known) return Error{std::to_string(i) + " is not a value of " + names->name};
    }
    out = i;
    return Ok();
}

Result<std::pair<Object*, std::string>> ReadRefTarget(const json::Value& v, ReadContext& context) {
    using Target = std::pair<Object*, std::string>;
    if (v.IsNull()) return Target{nullptr, ""};
    if (v.IsString()) {
        auto found = context.FindObject(v.AsString());
        if (!found) return found.error();
        return Target{found.value(), ""};
    }
    if (!v.IsObject()) {
        return Error{
            "expected a reference: null, \"Path/To/Object\", {\"path\": ..., \"component\": ...} or "
            "{\"template\": file}"};
    }
    const json::Value* path = v.Find("path");
    const json::Value* templ = v.Find("template");
    const json::Value* component = v.Find("component");
    for (const json::Member& m : v.Members()) {
        if (m.key != "path" && m.key != "template" && m.key != "component") {
            return Error{"unknown key \"" + m.key + "\" in a reference"};
        }
    }
    // Equal results mean that both keys are present or both are absent, and either case is
    // refused. {"component": "Light"} alone fails here.
    if ((path == nullptr) == (templ == nullptr)) return Error{"a reference names either \"path\" or \"template\""};
    if (component && !component->IsString()) return Error{"a reference's \"component\" must be a text"};
    std::string componentName = component ? component->AsString() : std::string();
    if (path) {
        if (!path->IsString()) return Error{"a reference's \"path\" must be a text"};
        auto found = context.FindObject(path->AsString());
        if (!found) return found.error();
        return Target{found.value(), componentName};
    }
    if (!templ->IsString()) return Error{"a reference's \"template\" must be a file name"};
    auto root = context.Template(templ->AsString());
    if (!root) return root.error();
    return Target{root.value(), componentName};
}

// Takes the first match in the object's component order. A given typeName must equal the
// component's own type name, so naming a base type does not find a derived component; with an
// empty typeName, accepts alone decides. wanted is used only for the error text.
Result<Component*> PickComponent(Object& object, std::string_view typeName, bool (*accepts)(Component*),
                                 std::string_view wanted) {
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed() || !accepts(component.get())) continue;
        if (!typeName.empty() && component->Type().name != typeName) continue;
        return component.get();
    }
    std::string name = typeName.empty() ? std::string(wanted) : std::string(typeName);
    return Error{"object \"" + object.Path() + "\" has no component " + name};
}

// Keys are applied in file order and fields without a key keep their current value. On an error
// the fields read before it stay changed.
Result<void> ReadStruct(void* self, const StructInfo& info, const json::Value& v, ReadContext& context) {
    if (!v.IsObject()) return Expected("an object with the fields of " + info.name, v);
    for (const json::Member& m : v.Members()) {
        const FieldInfo* field = info.FindField(m.key);
        if (!field) return Error{"." + m.key + ": unknown field of " + info.name};
        auto r = field->read(self, m.value, context);
        if (!r) return PrefixFieldError("." + m.key, r.error());
    }
    return Ok();
}

// Each copy function receives the whole records, not the field addresses, so dst and src must both
// be of the type that info describes.
void CopyStruct(void* dst, const void* src, const StructInfo& info) {
    for (const FieldInfo& f : info.fields) f.copy(dst, src);
}

void RemapStruct(void* self, const StructInfo& info, const RefRemapper& remapper) {
    for (const FieldInfo& f : info.fields) {
        // remap is empty for fields that have nothing to remap.
        if (f.remap) f.remap(self, remapper);
    }
}

// Writes error only when it returns false.
bool ArrayOrError(const json::Value& v, Error& error) {
    if (v.IsArray()) return true;
    error = Expected("a list", v);
    return false;
}

}  // namespace codec

AssetResolver& AssetResolver::Default() {
    // Built on the first call and shared by all callers for the rest of the run.
    static AssetResolver resolver;
    return resolver;
}

}  // namespace echo
