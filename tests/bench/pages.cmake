# The lookup road per dictionary and kelmar-lookup as a process, on the
# full-size synthetic set (built at the start of the run).
if(TARGET benchmark::benchmark AND TARGET tavena-build)
  add_executable(pages_road_bench pages_road_bench.cpp)
  set_target_properties(pages_road_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(pages_road_bench PRIVATE orvelia_options kelmar_core benchmark::benchmark)
  target_compile_definitions(pages_road_bench PRIVATE
    ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}"
    TAVENA_BUILD="$<TARGET_FILE:tavena-build>"
    KELMAR_LOOKUP="$<TARGET_FILE:kelmar-lookup>")
  add_dependencies(pages_road_bench tavena-build kelmar-lookup)
  add_test(NAME pages_road_bench COMMAND pages_road_bench)
  set_tests_properties(pages_road_bench PROPERTIES LABELS bench)
endif()
