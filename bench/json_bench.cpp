// Ghost record JSON: encode and decode of a 600- and a 6,000-sample record with our reader and
// writer, nlohmann::json, simdjson on-demand and a plain std::to_chars writer, side by side.
// After the timings it prints the ratios against the targets, shows which malformed inputs each
// decoder lets through, and measures the peak heap of one decode against the record's size.

#include <benchmark/benchmark.h>

#include <simdjson.h>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "game/record/ghost_data.h"
#include "platform/json/record.h"

// ---- heap accounting: every allocation of the process, by usable size ----
namespace {

using echo::game::GhostData;
using echo::game::GhostPos;

// The fixed seed gives the same record for the same count on every run, so timings of different
// runs compare equal work.
GhostData MakeRecord(int samples) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    GhostData r;
    r.nick = "Player_4821";
    r.mapname = r.mapid = "Level7";
    r.flag = "tr";
    r.type = "success";
    float x = 12.5f, y = 3.0f, z = -140.25f;
    for (int i = 0; i < samples; ++i) {
        x += step(rng);
        y += step(rng) * 0.2f;
        // The forward step lies between about 0.1 and 0.7, so z keeps rising while x and y wander,
        // as in a run along a course.
        z += step(rng) + 0.4f;
        // Half of the turn, as a quaternion needs: the sine and cosine of it are the y and w parts
        // of a unit rotation about the y axis.
        float a = angle(rng) * 0.5f;
        GhostPos p;
        p.SetData(x, y, z, std::sin(a), std::cos(a));
        r.moves.push_back(p);
    }
    r.len = samples;
    r.distance = 12345;
    return r;
}

// ---- the plain writer: std::to_chars with the keys spelled out, no escaping ----
// A fair anchor: each key's length is known when compiling and the helpers are inlined, as a
// hand-written writer would have them.
template <std::size_t N>
[[gnu::always_inline]] inline char* PutText(char* w, const char (&key)[N], const std::string& s) {
    // N counts the literal's closing zero, so N - 1 bytes are the key itself: 8 for {"nick":. The
    // helper checks no bounds and does not escape s; the caller provides the room and text without
    // quotes, backslashes or control characters.
    std::memcpy(w, key, N - 1);
    w += N - 1;
    *w++ = '"';
    std::memcpy(w, s.data(), s.size());
    w += s.size();
    *w++ = '"';
    return w;
}
template <std::size_t N>
[[gnu::always_inline]] inline char* PutInt(char* w, const char (&key)[N], std::int32_t v) {
    std::memcpy(w, key, N - 1);
    w += N - 1;
    // The longest value, -2147483648, takes 11 characters, so 12 are enough for to_chars. It
    // returns the position after the last digit, where the next piece goes.
    return std::to_chars(w, w + 12, v).ptr;
}
// Writes through a raw pointer into a string sized beforehand, with the keys in the same order as
// NlohmannWrite. Each helper returns the new write position, which must be carried on to the next
// call.
std::string PlainWrite(const GhostData& r) {
    std::string out;
    out.resize(256 + r.nick.size() + r.mapname.size() * 2 + r.flag.size() + r.type.size() + r.moves.size() * 80);
    char* w = out.data();
    w = PutText(w, "{\"nick\":", r.nick);
    w = PutText(w, ",\"mapname\":", r.mapname);
    w = PutText(w, ",\"mapid\":", r.mapid);
    w = PutText(w, ",\"flag\":", r.flag);
    w = PutInt(w, ",\"time\":", r.time);
    w = PutInt(w, ",\"len\":", r.len);
    w = PutInt(w, ",\"distance\":", r.distance);
    w = PutText(w, ",\"type\":", r.type);
    std::memcpy(w, ",\"moves\":[", 10);
    w += 10;
    bool first = true;
    for (const GhostPos& p : r.moves) {
        // The comma goes before each sample but the first, so a record without moves ends in an
        // empty array.
        if (!first) *w++ = ',';
        first = false;
        w = PutInt(w, "{\"x\":", p.x);
        w = PutInt(w, ",\"y\":", p.y);
        w = PutInt(w, ",\"z\":", p.z);
        w = PutInt(w, ",\"ry\":", p.ry);
        w = PutInt(w, ",\"rw\":", p.rw);
        *w++ = '}';
    }
    *w++ = ']';
    *w++ = '}';
    // Cuts the string back to the bytes written; the rest was only room to write in.
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

// ---- nlohmann ----
std::string NlohmannWrite(const GhostData& r) {
    // ordered_json keeps keys in the order they are added, where plain nlohmann::json would sort
    // them by name. The timing covers building this whole tree as well as dumping it.
    nlohmann::ordered_json j;
    j["nick"] = r.nick;
    j["mapname"] = r.mapname;
    j["mapid"] = r.mapid;
    j["flag"] = r.flag;
    j["time"] = r.time;
    j["len"] = r.len;
    j["distance"] = r.distance;
    j["type"] = r.type;
    nlohmann::ordered_json moves = nlohmann::ordered_json::array();
    for (const GhostPos& p : r.moves) {
        nlohmann::ordered_json m;
        m["x"] = p.x;
        m["y"] = p.y;
        m["z"] = p.z;
        m["ry"] = p.ry;
        m["rw"] = p.rw;
        // Moved, as the finished array is below, so that the tree is not copied while it is put
        // together.
        moves.push_back(std::move(m));
    }
    j["moves"] = std::move(moves);
    return j.dump();
}

// Parses the whole text into a tree before any field is read, so a syntax error anywhere fails the
// decode, even under a key nobody asks for. A missing key keeps the field's default, and out is
// assigned only on success.
bool NlohmannRead(const std::string& text, GhostData& out) {
    // The last argument turns parse exceptions off: bad text gives a discarded value instead. The
    // get calls below can still throw on a wrong type, which is what the catch is for.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    GhostData r;
    try {
        if (auto it = j.find("nick"); it != j.end()) r.nick = it->get<std::string>();
        if (auto it = j.find("mapname"); it != j.end()) r.mapname = it->get<std::string>();
        if (auto it = j.find("mapid"); it != j.end()) r.mapid = it->get<std::string>();
        if (auto it = j.find("flag"); it != j.end()) r.flag = it->get<std::string>();
        if (auto it = j.find("time"); it != j.end()) r.time = it->get<std::int32_t>();
        if (auto it = j.find("len"); it != j.end()) r.len = it->get<std::int32_t>();
        if (auto it = j.find("distance"); it != j.end()) r.distance = it->get<std::int32_t>();
        if (auto it = j.find("type"); it != j.end()) r.type = it->get<std::string>();
        if (auto it = j.find("moves"); it != j.end()) {
            for (const auto& m : *it) {
                GhostPos p;
                if (auto f = m.find("x"); f != m.end()) p.x = f->get<std::int32_t>();
                if (auto f = m.find("y"); f != m.end()) p.y = f->get<std::int32_t>();
                if (auto f = m.find("z"); f != m.end()) p.z = f->get<std::int32_t>();
                if (auto f = m.find("ry"); f != m.end()) p.ry = f->get<std::int32_t>();
                if (auto f = m.find("rw"); f != m.end()) p.rw = f->get<std::int32_t>();
                r.moves.push_back(p);
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    out = std::move(r);
    return true;
}

// ---- simdjson on-demand: fields by name in any order, unknown fields skipped ----
bool ReadInt32(simdjson::ondemand::value v, std::int32_t& out) {
    std::int64_t i = 0;
    // get returns an error code, and any code but success counts as true here.
    if (v.get_int64().get(i) || i < INT32_MIN || i > INT32_MAX) return false;
    out = static_cast<std::int32_t>(i);
    return true;
}
bool ReadText(simdjson::ondemand::value v, std::string& out) {
    std::string_view s;
    if (v.get_string().get(s)) return false;
    // The view points into the parser's own buffer, which the next document reuses, so the text
    // has to be copied.
    out.assign(s);
    return true;
}
// Walks the text once, front to back, converting each value as its key comes by, so a value must
// be read before the loop moves on. The text needs simdjson's padding because the parser reads in
// blocks that can pass the end. out is assigned only after the whole object has been read.
bool SimdRead(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, GhostData& out) {
    simdjson::ondemand::document doc;
    if (parser.iterate(text).get(doc)) return false;
    simdjson::ondemand::object obj;
    if (doc.get_object().get(obj)) return false;
    GhostData r;
    for (auto field : obj) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        simdjson::ondemand::value v = field.value();
        // An unknown key leaves this true and its value unread; the iterator then steps over the
        // value without checking it in full. PrintRejections shows what that lets through.
        bool ok = true;
        if (key == "nick")
            ok = ReadText(v, r.nick);
        else if (key == "mapname")
            ok = ReadText(v, r.mapname);
        else if (key == "mapid")
            ok = ReadText(v, r.mapid);
        else if (key == "flag")
            ok = ReadText(v, r.flag);
        else if (key == "time")
            ok = ReadInt32(v, r.time);
        else if (key == "len")
            ok = ReadInt32(v, r.len);
        else if (key == "distance")
            ok = ReadInt32(v, r.distance);
        else if (key == "type")
            ok = ReadText(v, r.type);
        else if (key == "moves") {
            simdjson::ondemand::array arr;
            if (v.get_array().get(arr)) return false;
            for (auto item : arr) {
                simdjson::ondemand::object m;
                if (item.get_object().get(m)) return false;
                GhostPos p;
                for (auto mf : m) {
                    // Sample keys are compared as raw bytes, which saves unescaping five short
                    // keys per sample. A key written with an escape would match none of them and
                    // be skipped as unknown.
                    simdjson::ondemand::raw_json_string k;
                    if (mf.key().get(k)) return false;
                    simdjson::ondemand::value mv = mf.value();
                    bool good = true;
                    if (k == "x")
                        good = ReadInt32(mv, p.x);
                    else if (k == "y")
                        good = ReadInt32(mv, p.y);
                    else if (k == "z")
                        good = ReadInt32(mv, p.z);
                    else if (k == "ry")
                        good = ReadInt32(mv, p.ry);
                    else if (k == "rw")
                        good = ReadInt32(mv, p.rw);
                    if (!good) return false;
                }
                r.moves.push_back(p);
            }
        }
        if (!ok) return false;
    }
    out = std::move(r);
    return true;
}

// Made on first use and kept for the whole program. Inserting into a std::map does not move its
// other entries, so references held by a benchmark stay valid when another size is added.
const GhostData& Record(int samples) {
    static std::map<int, GhostData> records;
    auto it = records.find(samples);
    if (it == records.end()) it = records.emplace(samples, MakeRecord(samples)).first;
    return it->second;
}
// Written by our encoder, so the three decoders are timed on exactly the same bytes.
const std::string& Text(int samples) {
    static std::map<int, std::string> texts;
    auto it = texts.find(samples);
    if (it == texts.end()) it = texts.emplace(samples, echo::json::ToJson(Record(samples))).first;
    return it->second;
}

void BM_EncodeOurs(benchmark::State& state) {
    const GhostData& r = Record(static_cast<int>(state.range(0)));
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the call being
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(echo::json::ToJson(r));
    // All three encoders are credited with the length of our text, whatever length they write
    // themselves, so their bytes per second share one base.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * Text(static_cast<int>(state.range(0))).size()));
}
void BM_EncodePlain(benchmark::State& state) {
    const GhostData& r = Record(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PlainWrite(r));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * Text(static_cast<int>(state.range(0))).size()));
}
void BM_EncodeNlohmann(benchmark::State& state) {
    const GhostData& r = Record(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(NlohmannWrite(r));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * Text(static_cast<int>(state.range(0))).size()));
}
void BM_DecodeOurs(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto r = echo::json::FromJson<GhostData>(text);
        // Checked in every iteration, so that a decoder which gives up early cannot show up as a
        // fast one.
        if (!r.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_DecodeSimdjson(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    simdjson::padded_string padded(text);  // padding made once, outside the timing
    // Kept across iterations so that its buffers are reused: after the first decode the timing
    // holds little of their allocation. PrintPeakHeap uses a fresh parser instead, to count them.
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        // A new record each time, so growing the moves vector from empty is part of what is
        // measured.
        GhostData r;
        if (!SimdRead(parser, padded, r)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_DecodeNlohmann(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GhostData r;
        if (!NlohmannRead(text, r)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The argument becomes part of the name, as in "BM_EncodeOurs/600", which PrintRatios looks up;
// renaming a benchmark means changing it there too.
BENCHMARK(BM_EncodeOurs)->Arg(600)->Arg(6000);
BENCHMARK(BM_EncodePlain)->Arg(600)->Arg(6000);
BENCHMARK(BM_EncodeNlohmann)->Arg(600)->Arg(6000);
BENCHMARK(BM_DecodeOurs)->Arg(600)->Arg(6000);
BENCHMARK(BM_DecodeSimdjson)->Arg(600)->Arg(6000);
BENCHMARK(BM_DecodeNlohmann)->Arg(600)->Arg(6000);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A later run with the same name overwrites the earlier one, so with repetitions the last
        // one stays under the plain name.
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatios(const std::map<std::string, double>& t) {
    std::printf("\nRatios (speed of ours relative to the other; >= 0.70 is the target)\n");
    for (const char* n : {"600", "6000"}) {
        auto get = [&](const std::string& name) {
            auto it = t.find(name + "/" + n);
            // 0 stands for a benchmark that did not run, for example because a filter left it out.
            // A size without our own time is skipped below, which also prevents a division by
            // zero; a missing rival prints as 0.00.
            return it == t.end() ? 0.0 : it->second;
        };
        double encOurs = get("BM_EncodeOurs"), encPlain = get("BM_EncodePlain"), encNl = get("BM_EncodeNlohmann");
        double decOurs = get("BM_DecodeOurs"), decSimd = get("BM_DecodeSimdjson"), decNl = get("BM_DecodeNlohmann");
        if (encOurs <= 0 || decOurs <= 0) continue;
        // Each ratio is the other's time over ours, so more than 1 means ours is faster: 70
        // against our 100 gives 0.70, just on target.
        std::printf(
            "  %5s samples: encode ours/plain %.2f  ours/nlohmann %.2f | decode ours/simdjson %.2f "
            " ours/nlohmann %.2f\n",
            n, encPlain / encOurs, encNl / encOurs, decSimd / decOurs, decNl / decOurs);
    }
}

// Malformed inputs whose fault sits where a reader that only pulls the declared fields may
// never look: inside an undeclared key's value, or after the record.
void PrintRejections() {
    // Valid fields without the outer braces, so that each case can put its fault before or after
    // them. A decoder that overlooks the fault then has nothing else to reject.
    const std::string good = R"("mapid":"Level1","moves":[{"x":1,"y":2,"z":3,"ry":4,"rw":5}])";
    const std::pair<const char*, std::string> cases[] = {
        {"array with missing item", R"({"extra":[1,,2],)" + good + "}"},
        {"array without commas", R"({"extra":[1 2 3],)" + good + "}"},
        {"bad literal", R"({"extra":tru,)" + good + "}"},
        {"leading zero", R"({"extra":012,)" + good + "}"},
        {"bad escape", R"({"extra":"\q",)" + good + "}"},
        {"raw control char", "{\"extra\":\"a\x01z\"," + good + "}"},
        {"object without colon", R"({"extra":{"a" 1},)" + good + "}"},
        {"unpaired surrogate", R"({"extra":"\ud800",)" + good + "}"},
        {"number out of range", R"({"extra":1e999,)" + good + "}"},
        {"trailing comma", R"({"extra":[1,2,],)" + good + "}"},
        {"text after the record", "{" + good + "} {"},
        {"bad unknown key in sample", R"({"mapid":"Level1","moves":[{"x":1,"q":[,]}]})"},
    };
    std::printf("\nMalformed inputs (fault in a skipped value): accepted by whom?\n");
    int oursAccepted = 0, simdAccepted = 0;
    simdjson::ondemand::parser parser;
    for (const auto& [name, text] : cases) {
        // Every text here is malformed, so a decoder passes a case by returning an error, and the
        // totals count the faults that got through.
        bool ours = echo::json::FromJson<GhostData>(text).ok();
        GhostData r;
        simdjson::padded_string padded(text);
        bool simd = SimdRead(parser, padded, r);
        GhostData n;
        bool nl = NlohmannRead(text, n);
        // A bool adds 0 or 1.
        oursAccepted += ours;
        simdAccepted += simd;
        std::printf("  %-28s ours %-8s simdjson-on-demand %-8s nlohmann %s\n", name, ours ? "ACCEPTS" : "rejects",
                    simd ? "ACCEPTS" : "rejects", nl ? "ACCEPTS" : "rejects");
    }
    std::printf("  ours accepted %d of %zu malformed inputs; simdjson on-demand accepted %d\n", oursAccepted,
                std::size(cases), simdAccepted);
}

std::size_t RecordHeapSize(const GhostData& r) {
    // libstdc++ keeps up to 15 characters inside the string object, which sizeof already covers.
    // Beyond that there is a separate block of capacity plus a closing zero: a capacity of 20 adds
    // 21 bytes, while "Player_4821" adds none.
    auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    return sizeof(GhostData) + text(r.nick) + text(r.mapname) + text(r.mapid) + text(r.flag) + text(r.type) +
           r.moves.capacity() * sizeof(GhostPos);
}

// For each decoder the live bytes are noted, the peak is reset, one decode runs, and the
// difference is the most it held on top of what was there before. The order matters: anything
// allocated between the reset and reading the peak is charged to the decoder.
void PrintPeakHeap() {
    std::printf("\nPeak heap during one decode (operator new, requested sizes) vs the decoded record\n");
    for (int n : {600, 6000}) {
        // Fetched before the first reading of live bytes, so that making the text is not counted.
        const std::string& text = Text(n);
        long long base = echo::bench::HeapLiveBytes();
        echo::bench::ResetHeapPeak();
        auto r = echo::json::FromJson<GhostData>(text);
        long long peak = echo::bench::HeapPeakBytes() - base;
        if (!r.ok()) {
            std::printf("  decode failed: %s\n", r.error().message.c_str());
            continue;
        }
        std::size_t size = RecordHeapSize(*r);
        // Leaves out the vector's spare capacity: 600 samples in a vector with room for 1,024
        // count as 600 here but as 1,024 in size.
        std::size_t used = sizeof(GhostData) + r->moves.size() * sizeof(GhostPos);
        std::printf(
            "  %5d samples (%zu bytes of text): peak %lld bytes, record %zu bytes (%zu in use) -> "
            "%.2fx (%.2fx of in-use)\n",
            n, text.size(), peak, size, used, static_cast<double>(peak) / static_cast<double>(size),
            static_cast<double>(peak) / static_cast<double>(used));

        simdjson::padded_string padded(text);
        // Read again because r and the padded copy are still held; the new base cancels both out.
        base = echo::bench::HeapLiveBytes();
        echo::bench::ResetHeapPeak();
        {
            // The parser and the record are freed at the end of this block, but the peak does not
            // fall with them, so it can be read afterwards.
            simdjson::ondemand::parser parser;
            GhostData s;
            (void)SimdRead(parser, padded, s);
        }
        std::printf(
            "        simdjson on-demand (fresh parser, padded copy made before): peak %lld bytes "
            "-> %.2fx\n",
            echo::bench::HeapPeakBytes() - base,
            static_cast<double>(echo::bench::HeapPeakBytes() - base) / static_cast<double>(size));
        base = echo::bench::HeapLiveBytes();
        echo::bench::ResetHeapPeak();
        {
            GhostData s;
            (void)NlohmannRead(text, s);
        }
        std::printf("        nlohmann: peak %lld bytes -> %.2fx\n", echo::bench::HeapPeakBytes() - base,
                    static_cast<double>(echo::bench::HeapPeakBytes() - base) / static_cast<double>(size));
    }
}

}  // namespace

#define BENCH_STRINGIFY_(x) #x
// Two steps are needed because # does not expand its argument: used directly, BENCH_STRINGIFY_
// would print the macro's name instead of the kernel it stands for.
#define BENCH_STRINGIFY(x) BENCH_STRINGIFY_(x)

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("simdjson on-demand kernel compiled in: %s\n", BENCH_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION));
    // Also fills the caches behind Text and Record before any benchmark starts.
    for (int n : {600, 6000}) std::printf("record with %d samples: %zu bytes of JSON\n", n, Text(n).size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs the times the reporter gathered during the run, so it comes after it. The two reports
    // below do their own decoding and run even when a filter selects few benchmarks.
    PrintRatios(reporter.times);
    PrintRejections();
    PrintPeakHeap();
    benchmark::Shutdown();
    return 0;
}
