# QtTest executables of the launcher, the settings and the splash window.
# They run offscreen; each keeps its files under its own scratch folder.
if(NOT ORVELIA_BUILD_GUI)
  return()
endif()

set(DIALOGS_E2E_DIR ${CMAKE_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${DIALOGS_E2E_DIR})

function(dialogs_qt_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  target_link_libraries(${name} PRIVATE orvelia_options Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}"
    ORVELIA_E2E_DIR="${DIALOGS_E2E_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS gui
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

dialogs_qt_test(dialogs_setup_launcher_test
  SOURCES dialogs_setup_launcher_test.cpp LIBS kelsetup_lib)

dialogs_qt_test(dialogs_settings_store_test
  SOURCES dialogs_settings_store_test.cpp LIBS kelmar_gui)

dialogs_qt_test(dialogs_settings_dialog_test
  SOURCES dialogs_settings_dialog_test.cpp dialogs_bitmap_font.h LIBS kelmar_gui)

dialogs_qt_test(dialogs_splash_test SOURCES dialogs_splash_test.cpp LIBS kelmar_gui)
