# One frame of a scene with 10,000 objects, each with one component that has an empty OnFrame.
echo_bench(NAME frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp LIBS echo_core)
