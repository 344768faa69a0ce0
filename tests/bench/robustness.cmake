# The word list's cell text supply for a screenful of rows on the full-size
# synthetic set, beside plain pread of the same bytes (the floor).
if(benchmark_FOUND AND TARGET tavena-build)
  add_executable(index_bench ${CMAKE_CURRENT_SOURCE_DIR}/index_bench.cpp)
  set_target_properties(index_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(index_bench PRIVATE orvelia_options kelmar_core benchmark::benchmark)
  target_compile_definitions(index_bench PRIVATE
    INDEX_BENCH_TMP="${CMAKE_BINARY_DIR}/test-tmp/index-bench"
    TAVENA_BUILD_PATH="$<TARGET_FILE:tavena-build>")
  add_dependencies(index_bench tavena-build)
  add_test(NAME index_bench COMMAND index_bench)
  set_tests_properties(index_bench PROPERTIES LABELS bench TIMEOUT 600)
endif()

# Instruction counts of the lookup road and the search (callgrind).
add_executable(road_probe ${CMAKE_CURRENT_SOURCE_DIR}/road_probe.cpp)
set_target_properties(road_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
target_link_libraries(road_probe PRIVATE orvelia_options kelmar_core)
find_program(VALGRIND valgrind)
if(VALGRIND AND TARGET tavena-build)
  add_test(NAME callgrind_counts
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/callgrind_counts.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(callgrind_counts PROPERTIES LABELS bench TIMEOUT 900)
endif()

# Scrolling the word list by Page Down from top to bottom (frame times).
if(ORVELIA_BUILD_GUI AND TARGET tavena-build)
  add_executable(list_scroll_bench ${CMAKE_CURRENT_SOURCE_DIR}/list_scroll_bench.cpp)
  set_target_properties(list_scroll_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(list_scroll_bench PRIVATE orvelia_options kelmar_gui Qt6::Test SQLite::SQLite3)
  target_compile_options(list_scroll_bench PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(list_scroll_bench PRIVATE ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}")
  set(SCROLL_SET ${CMAKE_BINARY_DIR}/test-tmp/list-scroll-set)
  add_test(NAME list_scroll_bench
    COMMAND sh -c "rm -rf '${SCROLL_SET}' && '$<TARGET_FILE:tavena-build>' --synthetic 151973 '${SCROLL_SET}' && exec xvfb-run -a -s '-screen 0 1280x1024x24' '$<TARGET_FILE:list_scroll_bench>' '${SCROLL_SET}/'")
  set_tests_properties(list_scroll_bench PROPERTIES LABELS bench TIMEOUT 1200)
endif()
