# APP: start-up time and memory of kelmar beside a bare web-view program, and
# row selection to page loaded, on the full-size synthetic set under Xvfb.
if(ORVELIA_BUILD_GUI)
  add_executable(app_bare_webview app_bare_webview.cpp)
  target_link_libraries(app_bare_webview PRIVATE orvelia_options Qt6::WebEngineWidgets)
  add_executable(app_launch_timer app_launch_timer.cpp app_rss.h)
  target_link_libraries(app_launch_timer PRIVATE orvelia_options X11::X11)
  add_executable(app_selection_bench app_selection_bench.cpp app_rss.h)
  target_link_libraries(app_selection_bench PRIVATE orvelia_options kelmar_gui Qt6::Test)
  target_compile_definitions(app_selection_bench PRIVATE
    ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}"
    TAVENA_BUILD="$<TARGET_FILE:tavena-build>")
  foreach(t app_bare_webview app_launch_timer app_selection_bench)
    set_target_properties(${t} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
  endforeach()
  add_test(NAME app_bench
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
      sh ${CMAKE_CURRENT_SOURCE_DIR}/app_bench.sh
      $<TARGET_FILE:kelmar> $<TARGET_FILE:lintova> $<TARGET_FILE:tavena-build>
      $<TARGET_FILE:app_bare_webview> $<TARGET_FILE:app_launch_timer>
      $<TARGET_FILE:app_selection_bench> ${CMAKE_BINARY_DIR}/test-tmp/app_bench)
  set_tests_properties(app_bench PROPERTIES LABELS bench TIMEOUT 1800)
endif()
