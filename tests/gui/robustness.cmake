# The word list when its files fail under it: a clear message, the page
# on screen stays, the wait cursor goes off.
if(ORVELIA_BUILD_GUI)
  add_executable(robustness_gui_test ${CMAKE_CURRENT_SOURCE_DIR}/robustness_gui_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui_fixture.h)
  set_target_properties(robustness_gui_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(robustness_gui_test PRIVATE orvelia_options kelmar_gui Qt6::Test SQLite::SQLite3)
  target_compile_options(robustness_gui_test PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(robustness_gui_test PRIVATE
    ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}" ORVELIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME robustness_gui_test COMMAND robustness_gui_test)
  set_tests_properties(robustness_gui_test PROPERTIES LABELS gui TIMEOUT 300
    ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
