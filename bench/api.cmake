# Decoding of large portal answers and money formatting.
nolvari_add_bench(bench_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_api.cpp)
