# Fuzz targets of the index reader and Lintova.
orvelia_fuzzer(index_files ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_index_files.cpp kelmar_core)
orvelia_fuzzer(lintova ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lintova.cpp lintova)
orvelia_fuzzer(ukr_to_utf8 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ukr_to_utf8.cpp kelmar_core)
orvelia_fuzzer(cross_reference ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cross_reference.cpp kelmar_core)
orvelia_fuzzer(search_code ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_search_code.cpp kelmar_core)
