# kelmar-lookup as a process: over a fixture dictionary made by the test, over
# a synthetic set the builder makes, and over the sample of the build.
orvelia_test(pages_lookup_test e2e
  SOURCES pages_lookup_test.cpp pages_tool_run.h ../unit/pages_fixture.h LIBS kelmar_core)
target_compile_definitions(pages_lookup_test PRIVATE KELMAR_LOOKUP="$<TARGET_FILE:kelmar-lookup>")
add_dependencies(pages_lookup_test kelmar-lookup)

if(TARGET tavena-build)
  orvelia_test(pages_built_test e2e SOURCES pages_built_test.cpp pages_tool_run.h LIBS kelmar_core)
  target_compile_definitions(pages_built_test PRIVATE
    KELMAR_LOOKUP="$<TARGET_FILE:kelmar-lookup>" TAVENA_BUILD="$<TARGET_FILE:tavena-build>")
  add_dependencies(pages_built_test kelmar-lookup tavena-build)
  if(TARGET sample_dictionary)
    add_dependencies(pages_built_test sample_dictionary)
  endif()
endif()
