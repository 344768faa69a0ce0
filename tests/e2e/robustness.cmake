# Damaged copies of a data set, each looked up by the real headless road.
orvelia_test(robustness_lookup_test e2e SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/robustness_lookup_test.cpp
  LIBS kelmar_core)
add_dependencies(robustness_lookup_test tavena-build kelmar-lookup)
