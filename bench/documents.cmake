# Building receipts and invoices, against the floor of the PDF writer with the same fonts.
nolvari_add_bench(bench_documents SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_documents.cpp
    LIBS nolvari_assets Qt6::Gui)
