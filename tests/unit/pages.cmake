# Pages: transcription, phraseology, synonym and antonym pages; the lookup road.
orvelia_test(pages_composers_test unit
  SOURCES pages_composers_test.cpp pages_fixture.h index_fixture.h LIBS kelmar_core)
orvelia_test(pages_road_test unit
  SOURCES pages_road_test.cpp pages_fixture.h index_fixture.h LIBS kelmar_core)
