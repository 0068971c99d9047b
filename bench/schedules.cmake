# The schedules page: reading the portal's answers, painting the month calendar and filling a busy
# day's list; and the portal's schedule queries on a --seed large database (30,000 schedules).
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_schedules SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_schedules.cpp
        LIBS nolvari_ui nolvari_demo_portal)
    # Walks through twelve months quickly against the portal program in a process of its own and
    # reports how long the event loop was ever blocked and how soon each month was drawn.
    add_executable(schedules_month_walk ${CMAKE_CURRENT_LIST_DIR}/schedules_month_walk.cpp)
    target_link_libraries(schedules_month_walk PRIVATE nolvari_ui)
    target_compile_definitions(schedules_month_walk PRIVATE
        NOLVARI_DEMO_PORTAL_BINARY="$<TARGET_FILE:nolvari-demo-portal>")
    add_dependencies(schedules_month_walk nolvari-demo-portal)
endif()
