# ghostd store benchmarks and the helper of bench/ghostd_load.sh (seeding, upload body, the
# database's raw batched-insert ceiling).
if(TARGET ghostd_store)
    find_package(SQLite3 REQUIRED)
    find_package(PostgreSQL REQUIRED)
    echo_bench(NAME ghostd_store_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ghostd_store_bench.cpp LIBS ghostd_store)
    add_executable(ghostd_bench_tool ${CMAKE_CURRENT_LIST_DIR}/ghostd_bench_tool.cpp)
    target_link_libraries(ghostd_bench_tool PRIVATE echo_warnings ghostd_store SQLite::SQLite3 PostgreSQL::PostgreSQL)
endif()
# GCC 12 at -O3 reports a false -Wrestrict inside std::string's operator+ with a literal (GCC bug 105329).
if(TARGET ghostd_bench_tool AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ghostd_bench_tool PRIVATE -Wno-restrict)
    target_compile_options(ghostd_store_bench PRIVATE -Wno-restrict)
endif()
