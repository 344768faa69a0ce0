# APP: the real kelmar under Xvfb on the sample dictionary: a search by
# keystrokes, the page file, a screenshot in build/e2e/, the clean-up at exit.
if(ORVELIA_BUILD_GUI)
  add_test(NAME app_e2e
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
      sh ${CMAKE_CURRENT_SOURCE_DIR}/app_e2e.sh
      $<TARGET_FILE:kelmar> ${ORVELIA_PROGRAM_DIR} ${ORVELIA_CD_DIR} $<TARGET_FILE:tavena-build>
      ${CMAKE_BINARY_DIR}/test-tmp/app_e2e ${CMAKE_BINARY_DIR}/e2e/app_search.png "аптека")
  set_tests_properties(app_e2e PROPERTIES LABELS e2e TIMEOUT 300)
endif()
