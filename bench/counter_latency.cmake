# How soon the counter reacts (quote after a cart change, after Enter, after the typing pause) and
# how long the event loop may stand still while a quote is out, against the scripted clinic of the
# cashier tests: the time limits that the tests leave to this benchmark.
if(TARGET nolvari_test_support)
    nolvari_add_bench(bench_counter_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_counter_latency.cpp
                      LIBS nolvari_ui nolvari_test_support)
endif()
