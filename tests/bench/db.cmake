# Re-query speed of the record sets on the full-size synthetic dictionary
# (generated with tavena-build when first run, or KELMAR_BENCH_CD), beside
# the sqlite3 C API as the floor. Label bench: not part of the unit run.
if(benchmark_FOUND AND TARGET tavena-build)
  add_executable(db_bench db_bench.cpp)
  set_target_properties(db_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(db_bench PRIVATE orvelia_options kelmar_core benchmark::benchmark)
  target_compile_definitions(db_bench PRIVATE
    DB_BENCH_TMP="${CMAKE_BINARY_DIR}/test-tmp/db-bench"
    TAVENA_BUILD_PATH="$<TARGET_FILE:tavena-build>")
  add_dependencies(db_bench tavena-build)
  add_test(NAME db_bench COMMAND db_bench)
  set_tests_properties(db_bench PROPERTIES LABELS bench TIMEOUT 600)
endif()
