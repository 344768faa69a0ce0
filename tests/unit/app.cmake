# APP: the platform pieces without Qt and the program-directory rule.
# Without the GUI the app folder is not built, so the rule comes along here.
set(APP_PLATFORM_TEST_SOURCES app_platform_test.cpp)
if(NOT ORVELIA_BUILD_GUI)
  list(APPEND APP_PLATFORM_TEST_SOURCES ${CMAKE_SOURCE_DIR}/app/program_dir.cpp)
endif()
orvelia_test(app_platform_test unit SOURCES ${APP_PLATFORM_TEST_SOURCES} LIBS kelmar_core)
