# APP: start-up, exit, the main frame and the single-instance channel, as
# QtTest programs in-process; the web view needs a display (Xvfb).
if(ORVELIA_BUILD_GUI)
  function(app_gui_test name)
    add_executable(${name} ${ARGN} app_fixture.h)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
    target_link_libraries(${name} PRIVATE orvelia_options kelmar_gui Qt6::Test)
    target_compile_definitions(${name} PRIVATE
      ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}"
      ORVELIA_PROGRAM_DIR="${ORVELIA_PROGRAM_DIR}"
      TAVENA_BUILD="$<TARGET_FILE:tavena-build>"
      KELMAR_EXE="$<TARGET_FILE:kelmar>")
    add_dependencies(${name} tavena-build kelmar)
    add_test(NAME ${name}
      COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 300)
  endfunction()

  app_gui_test(app_startup_test app_startup_test.cpp)
  app_gui_test(app_instance_test app_instance_test.cpp)
  app_gui_test(app_frame_test app_frame_test.cpp)
endif()
