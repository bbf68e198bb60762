# Frames of DevCourse (headless) with N ghosts replaying a recorded run: playback, probe, animation,
# nickname and flag.
if(TARGET echo_game)
    echo_bench(NAME ghost_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ghost_bench.cpp LIBS echo_game)
    target_compile_definitions(ghost_bench PRIVATE ECHO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
endif()
