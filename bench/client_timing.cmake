# The client's time limits (a silent portal, a body that stops) and the login screen that does not
# wait for the portal's verdict, against the scripted portal: the time limits that the client and
# session tests leave to this benchmark.
if(TARGET nolvari_test_support)
    nolvari_add_bench(bench_client_timing SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_client_timing.cpp
                      LIBS nolvari_test_support)
endif()
