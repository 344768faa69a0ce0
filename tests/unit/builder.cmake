# The dictionary builder: fixture sources in, index files and SQLite database
# out, read back the way the program reads them; the synthetic full-size set.
orvelia_test(builder_test unit
  SOURCES builder_source_test.cpp builder_refusal_test.cpp builder_parser_test.cpp builder_helpers.h
  LIBS tavena_builder)
target_compile_definitions(builder_test PRIVATE TAVENA_BUILD_PATH="$<TARGET_FILE:tavena-build>")
add_dependencies(builder_test tavena-build)

orvelia_test(builder_synthetic_test unit
  SOURCES builder_synthetic_test.cpp builder_helpers.h
  LIBS tavena_builder)
target_compile_definitions(builder_synthetic_test PRIVATE TAVENA_BUILD_PATH="$<TARGET_FILE:tavena-build>")
add_dependencies(builder_synthetic_test tavena-build)
