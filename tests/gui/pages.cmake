# pages: the phraseology page's script and style sheet in the real engine
# (Qt WebEngine under Xvfb), over the fixture dictionary.
if(ORVELIA_BUILD_GUI)
  add_executable(pages_engine_test pages_engine_test.cpp ../unit/pages_fixture.h)
  set_target_properties(pages_engine_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(pages_engine_test PRIVATE orvelia_options kelmar_core GTest::gtest
    Qt6::Test Qt6::WebEngineWidgets)
  target_compile_definitions(pages_engine_test PRIVATE ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}")
  add_test(NAME pages_engine_test COMMAND xvfb-run -a $<TARGET_FILE:pages_engine_test>)
  set_tests_properties(pages_engine_test PROPERTIES LABELS gui TIMEOUT 180)
endif()
