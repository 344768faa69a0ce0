# APP: the platform pieces without Qt and the program-directory rule.
orvelia_test(app_platform_test unit SOURCES app_platform_test.cpp LIBS kelmar_core)
