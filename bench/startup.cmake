# Start-up: a minimal Widgets program (the floor) timed against the real program reaching its
# first screen that takes input; startup_reference is the floor plus the secret store read and
# some text; startup_pair pairs the measuring profile first. bench/startup.sh
# runs the comparison.
add_executable(startup_baseline startup_baseline.cpp first_paint_window.h)
target_link_libraries(startup_baseline PRIVATE nolvari_settings Qt6::Widgets)

# The floor plus what every start has to do: read the secret store, draw some text.
add_executable(startup_reference startup_reference.cpp first_paint_window.h)
target_link_libraries(startup_reference PRIVATE nolvari_settings Qt6::Widgets Qt6Keychain::Qt6Keychain)

add_executable(startup_pair startup_pair.cpp)
target_link_libraries(startup_pair PRIVATE nolvari_core)
