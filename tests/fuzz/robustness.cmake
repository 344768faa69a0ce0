# Fuzz targets of the index reader and Lintova.
orvelia_fuzzer(index_files ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_index_files.cpp kelmar_core)
orvelia_fuzzer(lintova ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lintova.cpp lintova)
