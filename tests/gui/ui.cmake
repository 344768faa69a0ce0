# Word-list pane, search bar and article view: QtTest programs over real core
# objects (index files, SQLite through unixODBC, the page-file ring).
if(ORVELIA_BUILD_GUI)
  function(ui_gui_test name)
    cmake_parse_arguments(T "XVFB" "" "SOURCES" ${ARGN})
    add_executable(${name} ${T_SOURCES} ui_fixture.h)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      BUILD_RPATH "${ORVELIA_PROGRAM_DIR}")
    target_link_libraries(${name} PRIVATE orvelia_options kelmar_gui Qt6::Test SQLite::SQLite3)
    target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
    target_compile_definitions(${name} PRIVATE
      ORVELIA_TEST_TMP="${ORVELIA_TEST_TMP}"
      ORVELIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(T_XVFB)
      add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 300)
  endfunction()

  ui_gui_test(ui_word_list_test SOURCES ui_word_list_test.cpp)
  # The full-size synthetic set, made once for the tests that read it.
  set(UI_SYNTHETIC_SET ${ORVELIA_TEST_TMP}/ui-synthetic-set)
  add_test(NAME ui_synthetic_set
    COMMAND $<TARGET_FILE:tavena-build> --synthetic 151973 ${UI_SYNTHETIC_SET})
  set_tests_properties(ui_synthetic_set PROPERTIES LABELS gui FIXTURES_SETUP ui_synthetic)
  ui_gui_test(ui_letter_scroll_test SOURCES ui_letter_scroll_test.cpp)
  target_compile_definitions(ui_letter_scroll_test PRIVATE UI_SYNTHETIC_SET="${UI_SYNTHETIC_SET}")
  add_dependencies(ui_letter_scroll_test tavena-build)
  set_tests_properties(ui_letter_scroll_test PROPERTIES FIXTURES_REQUIRED ui_synthetic)
  ui_gui_test(ui_search_bar_test SOURCES ui_search_bar_test.cpp)
  ui_gui_test(ui_article_view_test XVFB SOURCES ui_article_view_test.cpp)
endif()
