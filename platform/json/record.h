#pragma once
// Reflection for plain records (ghost records, service messages): a record type lists its fields
// once with ECHO_JSON_RECORD, and ToJson / FromJson turn it into compact JSON text and back.
//
//   struct GhostPos { std::int32_t x = 0; std::int32_t y = 0; };
//   ECHO_JSON_RECORD(GhostPos, x, y)      // at namespace scope, in the namespace of the type
//
// Field types: bool, std::int32_t, std::int64_t, float, double, std::string, std::vector<T> of
// any of these, OptionalList<T> (a list left out while empty), and other reflected records.
//
// Writing: one compact line, keys in declared order, texts with \" \\ \b \f \n \r \t and \u00XX
// escapes (other UTF-8 as it is), integers without fraction or exponent, floats and doubles as
// the shortest text that reads back to the same value (null when not finite).
// Reading: keys matched by name in any order, undeclared keys skipped but still fully validated,
// absent keys keep the default; malformed text, a wrong type, a fraction or exponent or an
// out-of-range value for an integer field, a repeated declared key or trailing text fail with a
// message naming line, column and field, and no partial record is handed out.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/json/reader.h"
#include "platform/json/writer.h"

namespace echo::json {

/// A list field written only when it holds items: a key added to a record later, so that a
/// record without it keeps its text byte for byte. Reads like any list; never a record's first field.
template <class T>
struct OptionalList : std::vector<T> {
    using std::vector<T>::vector;
};

namespace detail {

/// One reflected field: its JSON key and where it lives in the record.
template <class C, class M>
struct Field {
    std::string_view name;
    M C::*member;
};

/// Builds a Field; used by ECHO_JSON_RECORD.
template <class C, class M>
constexpr Field<C, M> MakeField(std::string_view name, M C::*member) {
    return {name, member};
}

}  // namespace detail

/// A type reflected with ECHO_JSON_RECORD.
template <class T>
concept Record = requires(const T* p) {
    EchoJsonFields(p);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsOptionalList : std::false_type {};
template <class E>
struct IsOptionalList<OptionalList<E>> : std::true_type {};

template <class T>
inline constexpr auto kFields = EchoJsonFields(static_cast<const T*>(nullptr));
template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_const_t<decltype(kFields<T>)>>;

template <class M>
void WriteField(Writer& w, const M& value);

template <class T, std::size_t I>
void WriteMember(Writer& w, const T& record) {
    const auto& value = record.*(std::get<I>(kFields<T>).member);
    if constexpr (IsOptionalList<std::remove_cvref_t<decltype(value)>>::value) {
        static_assert(I > 0, "an optional list is never a record's first field");
        if (value.empty()) return;
    }
    w.Key(std::get<I>(kFields<T>).name, I == 0);
    WriteField(w, value);
}

template <class T, std::size_t... I>
void WriteRecord(Writer& w, const T& record, std::index_sequence<I...>) {
    w.Char('{');
    (WriteMember<T, I>(w, record), ...);
    w.Char('}');
}

template <class M>
void WriteField(Writer& w, const M& value) {
    if constexpr (std::is_same_v<M, bool>) {
        w.Bool(value);
    } else if constexpr (std::is_same_v<M, std::int32_t> || std::is_same_v<M, std::int64_t>) {
        w.Int(value);
    } else if constexpr (std::is_same_v<M, float>) {
        w.Float(value);
    } else if constexpr (std::is_same_v<M, double>) {
        w.Double(value);
    } else if constexpr (std::is_same_v<M, std::string>) {
        w.String(value);
    } else if constexpr (IsOptionalList<M>::value) {
        WriteField(w, static_cast<const std::vector<typename M::value_type>&>(value));
    } else if constexpr (IsVector<M>::value) {
        w.Char('[');
        bool first = true;
        for (const auto& item : value) {
            if (first) {
                // Room for the rest at the size of the first item, so a long list grows the
                // text about once instead of doubling it again and again.
                std::size_t before = w.Size();
                WriteField(w, item);
                std::size_t perItem = w.Size() - before + 1;
                w.Reserve(perItem * (value.size() - 1) + perItem * (value.size() - 1) / 8 + 2);
                first = false;
                continue;
            }
            w.Char(',');
            WriteField(w, item);
        }
        w.Char(']');
    } else if constexpr (Record<M>) {
        WriteRecord(w, value, std::make_index_sequence<kFieldCount<M>>{});
    } else {
        static_assert(sizeof(M) == 0, "field type cannot be written as JSON");
    }
}

template <class M>
bool ReadField(Reader& r, M& value, int depth);

// Makes room for more array items. The first few come one by one; after that the room is
// estimated from the bytes per item so far and the bytes left, so a long array is allocated
// about once at about its final size instead of doubling (which would cost up to 3x its size).
template <class V>
void ReserveMore(V& items, std::size_t usedBytes, std::size_t remainingBytes) {
    std::size_t n = items.size();
    if (n < 8) {
        items.reserve(8);
        return;
    }
    double perItem = static_cast<double>(usedBytes) / static_cast<double>(n);
    if (perItem < 1.0) perItem = 1.0;
    std::size_t estimate = n + static_cast<std::size_t>(static_cast<double>(remainingBytes) / perItem * 1.03) + 4;
    std::size_t least = n + n / 16 + 8;
    items.reserve(estimate > least ? estimate : least);
}

template <class V>
bool ReadArray(Reader& r, V& items, int depth) {
    if (!r.CheckDepth(depth + 1) || !r.Consume('[')) return false;
    items.clear();
    if (r.TryTake(']')) return true;
    std::size_t start = r.Offset();
    bool more = true;
    while (more) {
        if (items.size() == items.capacity()) ReserveMore(items, r.Offset() - start, r.Remaining());
        items.emplace_back();
        if (!ReadField(r, items.back(), depth + 1)) {
            r.NoteIndex(items.size() - 1);
            return false;
        }
        if (!r.NextOrClose(']', more)) return false;
    }
    // An estimate fooled by short items followed by long ones must not leave a record holding
    // room it never uses.
    if (items.capacity() > 2 * items.size() + 16) items.shrink_to_fit();
    return true;
}

// True when key is the name of field I of T; the name's length is a constant, so the compare
// compiles to a few instructions.
template <class T, std::size_t I>
ECHO_JSON_HOT bool KeyIs(std::string_view key) {
    constexpr std::string_view name = std::get<I>(kFields<T>).name;
    return key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size()) == 0;
}

template <class T, std::size_t... I>
bool ReadRecord(Reader& r, T& out, int depth, std::index_sequence<I...>) {
    static_assert(sizeof...(I) <= 64, "a record has at most 64 fields");
    constexpr std::size_t kNone = sizeof...(I);
    const auto& fields = kFields<T>;
    if (!r.CheckDepth(depth + 1) || !r.Consume('{')) return false;
    if (r.TryTake('}')) return true;
    std::uint64_t seen = 0;
    std::size_t expect = 0;
    bool more = true;
    while (more) {
        std::string_view key;
        std::size_t found = kNone;
        // Keys usually arrive in declared order and written plainly: the one after the last match
        // is taken straight from the text when it stands there as "name":.
        (void)((expect == I && r.TryTakeKey(std::get<I>(fields).name) &&
                (key = std::get<I>(fields).name, found = I, true)) ||
               ...);
        if (found == kNone) {
            if (!r.ReadKey(key)) return false;
            (void)((expect == I && KeyIs<T, I>(key) && (found = I, true)) || ...);
            if (found == kNone) (void)((KeyIs<T, I>(key) && (found = I, true)) || ...);
        }
        if (found == kNone) {
            if (!r.SkipValue(depth + 1)) return false;
        } else {
            if ((seen >> found) & 1u) return r.Fail("repeated key \"" + std::string(key) + "\"");
            seen |= std::uint64_t{1} << found;
            expect = found + 1;
            bool ok = true;
            (void)((found == I && (ok = ReadField(r, out.*(std::get<I>(fields).member), depth + 1), true)) || ...);
            if (!ok) {
                (void)((found == I && (r.NoteField(std::get<I>(fields).name), true)) || ...);
                return false;
            }
        }
        if (!r.NextOrClose('}', more)) return false;
    }
    return true;
}

template <class M>
bool ReadField(Reader& r, M& value, int depth) {
    if constexpr (std::is_same_v<M, bool>) {
        return r.ReadBool(value);
    } else if constexpr (std::is_same_v<M, std::int32_t>) {
        std::int64_t v = 0;
        if (!r.ReadInt(v, INT32_MIN, INT32_MAX)) return false;
        value = static_cast<std::int32_t>(v);
        return true;
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        return r.ReadInt(value, INT64_MIN, INT64_MAX);
    } else if constexpr (std::is_same_v<M, float>) {
        return r.ReadFloat(value);
    } else if constexpr (std::is_same_v<M, double>) {
        return r.ReadDouble(value);
    } else if constexpr (std::is_same_v<M, std::string>) {
        return r.ReadString(value);
    } else if constexpr (IsOptionalList<M>::value) {
        return ReadArray(r, static_cast<std::vector<typename M::value_type>&>(value), depth);
    } else if constexpr (IsVector<M>::value) {
        return ReadArray(r, value, depth);
    } else if constexpr (Record<M>) {
        return ReadRecord(r, value, depth, std::make_index_sequence<kFieldCount<M>>{});
    } else {
        static_assert(sizeof(M) == 0, "field type cannot be read from JSON");
    }
}

}  // namespace detail

/// Appends the record as compact JSON to w.
template <Record T>
void AppendJson(Writer& w, const T& record) {
    detail::WriteField(w, record);
}

/// The record as one compact line of JSON, keys in declared order.
template <Record T>
std::string ToJson(const T& record) {
    Writer w;
    detail::WriteField(w, record);
    return w.Take();
}

/// Reads a record from JSON text (white space around it allowed); an Error names line, column
/// and field of the first fault.
template <Record T>
Result<T> FromJson(std::string_view text) {
    Reader r(text);
    T out{};
    if (detail::ReadField(r, out, 0) && r.ExpectEnd()) return Result<T>(std::move(out));
    return r.MakeError();
}

/// Reads a record from JSON text into out; out is assigned only when the whole text was read.
template <Record T>
Result<void> FromJsonInto(std::string_view text, T& out) {
    Result<T> read = FromJson<T>(text);
    if (!read.ok()) return read.error();
    out = std::move(read).value();
    return Ok();
}

}  // namespace echo::json

// Reflects a plain record: ECHO_JSON_RECORD(Type, field1, field2, ...) at namespace scope, in
// the namespace of Type, after its definition. Fields are written in the order listed here.
#define ECHO_JSON_RECORD(Type, ...)                                                                   \
    [[maybe_unused]] constexpr auto EchoJsonFields(const Type*) {                                     \
        return std::make_tuple(ECHO_JSON_DETAIL_FOR_EACH(ECHO_JSON_DETAIL_FIELD, Type, __VA_ARGS__)); \
    }

#define ECHO_JSON_DETAIL_FIELD(Type, field) ::echo::json::detail::MakeField(#field, &Type::field)
// clang-format off
#define ECHO_JSON_DETAIL_EXPAND(x) x
#define ECHO_JSON_DETAIL_FE_1(M, T, a) M(T, a)
#define ECHO_JSON_DETAIL_FE_2(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_1(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_3(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_2(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_4(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_3(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_5(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_4(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_6(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_5(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_7(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_6(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_8(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_7(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_9(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_8(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_10(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_9(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_11(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_10(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_12(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_11(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_13(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_12(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_14(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_13(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_15(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_14(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_16(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_15(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_17(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_16(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_18(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_17(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_19(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_18(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_20(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_19(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_21(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_20(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_22(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_21(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_23(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_22(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_24(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_23(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_25(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_24(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_26(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_25(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_27(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_26(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_28(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_27(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_29(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_28(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_30(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_29(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_31(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_30(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_FE_32(M, T, a, ...) M(T, a), ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_FE_31(M, T, __VA_ARGS__))
#define ECHO_JSON_DETAIL_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...) NAME
#define ECHO_JSON_DETAIL_FOR_EACH(M, T, ...) \
    ECHO_JSON_DETAIL_EXPAND(ECHO_JSON_DETAIL_PICK(__VA_ARGS__, ECHO_JSON_DETAIL_FE_32, ECHO_JSON_DETAIL_FE_31, ECHO_JSON_DETAIL_FE_30, ECHO_JSON_DETAIL_FE_29, ECHO_JSON_DETAIL_FE_28, ECHO_JSON_DETAIL_FE_27, ECHO_JSON_DETAIL_FE_26, ECHO_JSON_DETAIL_FE_25, ECHO_JSON_DETAIL_FE_24, ECHO_JSON_DETAIL_FE_23, ECHO_JSON_DETAIL_FE_22, ECHO_JSON_DETAIL_FE_21, ECHO_JSON_DETAIL_FE_20, ECHO_JSON_DETAIL_FE_19, ECHO_JSON_DETAIL_FE_18, ECHO_JSON_DETAIL_FE_17, ECHO_JSON_DETAIL_FE_16, ECHO_JSON_DETAIL_FE_15, ECHO_JSON_DETAIL_FE_14, ECHO_JSON_DETAIL_FE_13, ECHO_JSON_DETAIL_FE_12, ECHO_JSON_DETAIL_FE_11, ECHO_JSON_DETAIL_FE_10, ECHO_JSON_DETAIL_FE_9, ECHO_JSON_DETAIL_FE_8, ECHO_JSON_DETAIL_FE_7, ECHO_JSON_DETAIL_FE_6, ECHO_JSON_DETAIL_FE_5, ECHO_JSON_DETAIL_FE_4, ECHO_JSON_DETAIL_FE_3, ECHO_JSON_DETAIL_FE_2, ECHO_JSON_DETAIL_FE_1)(M, T, __VA_ARGS__))
// clang-format on
