# A card scanner typing a KIP payload into the visits page: the typing limit that the visits tests
# leave to this benchmark.
if(TARGET nolvari_test_support)
    nolvari_add_bench(bench_visits_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_visits_scan.cpp
                      LIBS nolvari_ui nolvari_test_support)
endif()
