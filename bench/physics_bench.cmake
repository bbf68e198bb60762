# One physics step of a 2,000-collider course with the player, its probe ray and N ghost stand-ins.
if(TARGET echo_physics)
    echo_bench(NAME physics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp LIBS echo_physics echo_core)
endif()
