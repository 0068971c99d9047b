# The demo portal at clinic scale: searches, history pages and checkouts on a --seed large database.
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_demo_portal SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_demo_portal.cpp
                      LIBS nolvari_demo_portal)
endif()
