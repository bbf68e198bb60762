# The slow-client helper of bench/ghostd_load.sh: many connections holding unfinished uploads.
find_package(OpenSSL REQUIRED)
add_executable(ghostd_slow_clients ${CMAKE_CURRENT_LIST_DIR}/ghostd_slow_clients.cpp)
target_link_libraries(ghostd_slow_clients PRIVATE echo_warnings OpenSSL::SSL OpenSSL::Crypto)
