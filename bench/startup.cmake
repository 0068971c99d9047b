# The start-up floor: a minimal Widgets program timed against the real program's first paint.
add_executable(startup_baseline startup_baseline.cpp)
target_link_libraries(startup_baseline PRIVATE nolvari_settings Qt6::Widgets)
