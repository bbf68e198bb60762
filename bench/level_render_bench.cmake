# Each level's game frame at 1280x720 (offscreen GL) against the test course's, run in turn.
if(TARGET echo_runner)
    echo_bench(NAME level_render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_render_bench.cpp LIBS echo_runner)
endif()
