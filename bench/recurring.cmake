# Recurring plans: the program's preview of a 48-session plan against a provider's busy weeks, and
# the portal expanding and storing such a plan on a --seed large database (30,000 schedules).
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_recurring SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_recurring.cpp
        LIBS nolvari_page_models nolvari_demo_portal)
endif()
