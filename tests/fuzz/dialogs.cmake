# The stored settings text (its parser has no Qt and lives in the core).
orvelia_fuzzer(settings_format ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings_format.cpp kelmar_core)
