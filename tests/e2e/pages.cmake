# kelmar-lookup as a process, over a fixture dictionary made by the test.
orvelia_test(pages_lookup_test e2e
  SOURCES pages_lookup_test.cpp ../unit/pages_fixture.h LIBS kelmar_core)
target_compile_definitions(pages_lookup_test PRIVATE KELMAR_LOOKUP="$<TARGET_FILE:kelmar-lookup>")
add_dependencies(pages_lookup_test kelmar-lookup)
