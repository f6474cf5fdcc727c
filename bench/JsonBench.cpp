// Parsing and writing a 1 MB JSON document with the engine's JSON reader and
// dictionary, and with yajl's own tree and generator for comparison.

#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavString.h"

#include <benchmark/benchmark.h>
#include <yajl/yajl_gen.h>
#include <yajl/yajl_tree.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The text is built once, on the first call, and the same string then serves all three benchmarks,
// so they parse identical bytes. Each calls this before its timing loop, which keeps the
// construction out of the measured time. Items are appended until the text reaches 1 MiB, so it
// ends slightly over that size.
const std::string& Document()
{
    static const std::string text = [] {
        std::string t = "{\"entities\":[";
        char item[256];
        for (int i = 0; t.size() < 1024 * 1024; ++i) {
            // Each item but the first brings its own leading comma, so the array never ends in
            // one. For i = 3 the item starts ,{"id":3,"name":"entity
            // \"3\"","pos":[3.25,6.5,-9.125],"active":true. The escaped quotes make string
            // unescaping part of the parse.
            std::snprintf(item, sizeof(item),
                          "%s{\"id\":%d,\"name\":\"entity \\\"%d\\\"\",\"pos\":[%d.25,%d.5,-%d.125],\"active\":%s,"
                          "\"tags\":[\"a\",\"b\"],\"extra\":null}",
                          i ? "," : "", i, i, i, i * 2, i * 3, (i & 1) ? "true" : "false");
            t += item;
        }
        return t + "]}";
    }();
    return text;
}

void BM_TavJSONParseWrite(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        // Constructed inside the loop, so every pass starts empty and its teardown is timed too.
        TavJSON json;
        json.Parse(text.data(), text.size());
        TavStringT out;
        TavJSON::WriteToString(json.GetRoot(), &out);
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    // Counts the input bytes once per pass, although the time covers both parsing and writing.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_TavDictionaryParseWrite(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        TavDictionary dictionary;
        dictionary.LoadFromString(text.data(), text.size(), nullptr);
        TavStringT out;
        dictionary.WriteToString(&out, nullptr, 1);
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Walks the tree depth first, recursing once per nesting level and emitting each key just before
// its value.
void Generate(yajl_gen gen, yajl_val value)
{
    if (YAJL_IS_STRING(value)) {
        const char* s = YAJL_GET_STRING(value);
        yajl_gen_string(gen, reinterpret_cast<const unsigned char*>(s), std::strlen(s));
    } else if (YAJL_IS_NUMBER(value)) {
        // This is the number's source text, so 3.25 goes out as it was read, with no conversion to
        // double and back.
        const char* n = YAJL_GET_NUMBER(value);
        yajl_gen_number(gen, n, std::strlen(n));
    } else if (YAJL_IS_OBJECT(value)) {
        yajl_gen_map_open(gen);
        for (size_t i = 0; i < value->u.object.len; ++i) {
            const char* k = value->u.object.keys[i];
            yajl_gen_string(gen, reinterpret_cast<const unsigned char*>(k), std::strlen(k));
            Generate(gen, value->u.object.values[i]);
        }
        yajl_gen_map_close(gen);
    } else if (YAJL_IS_ARRAY(value)) {
        yajl_gen_array_open(gen);
        for (size_t i = 0; i < value->u.array.len; ++i)
            Generate(gen, value->u.array.values[i]);
        yajl_gen_array_close(gen);
    } else if (YAJL_IS_TRUE(value) || YAJL_IS_FALSE(value)) {
        yajl_gen_bool(gen, YAJL_IS_TRUE(value));
    } else {
        yajl_gen_null(gen);
    }
}

void BM_YajlTreeParseWrite(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        yajl_val root = yajl_tree_parse(text.c_str(), nullptr, 0);
        yajl_gen gen = yajl_gen_alloc(nullptr);
        Generate(gen, root);
        const unsigned char* out = nullptr;
        size_t length = 0;
        // The generator owns this buffer, so it must be used before yajl_gen_free.
        yajl_gen_get_buf(gen, &out, &length);
        benchmark::DoNotOptimize(out);
        yajl_gen_free(gen);
        // Both frees stay in the loop, matching the destructors timed in the other two benchmarks.
        yajl_tree_free(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_TavJSONParseWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavDictionaryParseWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YajlTreeParseWrite)->Unit(benchmark::kMillisecond);

} // namespace
