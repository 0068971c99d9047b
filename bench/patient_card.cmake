# The patient card: opening it (token, QR code, card drawn, dialog shown) and saving its PNG.
nolvari_add_bench(bench_patient_card SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_patient_card.cpp
    LIBS nolvari_ui nolvari_assets)
