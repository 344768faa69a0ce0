# The stored settings text (its source compiled straight in, no Qt). The
# shared fuzzer helper comes later in the include order, so the target is
# spelled out here; its corpus replays as a regression test.
if(NOT ORVELIA_FUZZ)
  return()
endif()
add_executable(fuzz_settings_format fuzz_settings_format.cpp ${CMAKE_SOURCE_DIR}/app/settings_format.cpp)
set_target_properties(fuzz_settings_format PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
target_link_libraries(fuzz_settings_format PRIVATE orvelia_options)
target_link_options(fuzz_settings_format PRIVATE -fsanitize=fuzzer)
add_test(NAME fuzz_settings_format_corpus
  COMMAND fuzz_settings_format -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/settings_format)
set_tests_properties(fuzz_settings_format_corpus PROPERTIES LABELS fuzz)
