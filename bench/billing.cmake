# The billing pages at clinic scale: the portal's pages, the models' reading of one page, a warm
# open of each list through its view, and memory while paging through the whole history.
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_billing SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_billing.cpp
                      LIBS nolvari_ui nolvari_demo_portal)
endif()
