# Pages: transcription, phraseology, synonym and antonym pages; the lookup road.
orvelia_test(pages_composers_test unit
  SOURCES pages_composers_test.cpp pages_fixture.h index_fixture.h LIBS kelmar_core)
orvelia_test(pages_road_test unit
  SOURCES pages_road_test.cpp pages_fixture.h index_fixture.h LIBS kelmar_core)
orvelia_test(pages_plain_text_test unit
  SOURCES pages_plain_text_test.cpp ${CMAKE_SOURCE_DIR}/tools/kelmar_lookup/plain_text.cpp
  LIBS kelmar_core)
