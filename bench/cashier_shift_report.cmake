# Building the shift close report for shifts of growing size.
nolvari_add_bench(bench_cashier_shift_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/cashier_shift_report.cpp
    LIBS nolvari_assets Qt6::Gui)
