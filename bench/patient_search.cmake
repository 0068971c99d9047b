# The patient register typed into against a --seed large portal over HTTP: requests per pause and
# the time from the portal's answer to the page on screen.
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_patient_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_patient_search.cpp
                      LIBS nolvari_ui nolvari_demo_portal)
endif()
