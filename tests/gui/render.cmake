# render: the templates read back in the real engine (Qt WebEngine under Xvfb)
if(ORVELIA_BUILD_GUI)
  add_executable(render_engine_test render_engine_test.cpp)
  set_target_properties(render_engine_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(render_engine_test PRIVATE orvelia_options kelmar_core
    Qt6::Test Qt6::WebEngineWidgets)
  add_test(NAME render_engine_test COMMAND xvfb-run -a $<TARGET_FILE:render_engine_test>)
  set_tests_properties(render_engine_test PROPERTIES LABELS gui TIMEOUT 180)
endif()
