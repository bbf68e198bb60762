# JSON encode/decode of ghost records: our reader/writer beside nlohmann::json, simdjson
# (on-demand) and a plain std::to_chars writer, with the ratios and the decode's peak heap.
find_package(simdjson QUIET)
find_package(nlohmann_json QUIET)
if(simdjson_FOUND AND nlohmann_json_FOUND)
    echo_bench(NAME json_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp
        LIBS echo_ghost_record simdjson::simdjson nlohmann_json::nlohmann_json)
    # simdjson's on-demand reader picks its SIMD kernel when compiled: without this it would run
    # its portable fallback and the comparison would flatter us.
    target_compile_options(json_bench PRIVATE -march=native)
else()
    message(STATUS "json_bench skipped: simdjson or nlohmann_json not found")
endif()
