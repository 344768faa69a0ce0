# Time of the builder stages on the full-size synthetic set, and of the sample.
if(TARGET benchmark::benchmark)
  add_executable(builder_bench builder_bench.cpp)
  set_target_properties(builder_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(builder_bench PRIVATE tavena_builder benchmark::benchmark)
  target_compile_definitions(builder_bench PRIVATE
    BUILDER_BENCH_TMP="${CMAKE_BINARY_DIR}/test-tmp/builder-bench"
    ORVELIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME builder_bench COMMAND builder_bench)
  set_tests_properties(builder_bench PROPERTIES LABELS bench TIMEOUT 600)
endif()
