# Settings text format (no Qt: compiled straight in, so it builds without the GUI too).
orvelia_test(dialogs_settings_format_test unit
  SOURCES dialogs_settings_format_test.cpp ${CMAKE_SOURCE_DIR}/app/settings_format.cpp)
