# "Detail Layanan Pasien" against a --seed large portal over HTTP: the time from the portal's
# answer to a group's filled table, the limit the end-to-end road leaves to this benchmark.
if(TARGET nolvari_demo_portal)
    nolvari_add_bench(bench_patient_services SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_patient_services.cpp
                      LIBS nolvari_ui nolvari_demo_portal)
endif()
