# Frames per second of the test course through the whole game frame at 1280x720 (offscreen GL),
# beside a plain instanced draw of the same geometry; start-up time and resident memory.
if(TARGET echo_runner)
    echo_bench(NAME render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp LIBS echo_runner)
endif()
