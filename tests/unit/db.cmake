# Database layer: registration, record sets and record types, through the
# real unixODBC driver manager and drivers.
orvelia_test(db_data_source_test unit
  SOURCES db_data_source_test.cpp db_fixture.h
  LIBS kelmar_core GTest::gmock)
orvelia_test(db_recordset_test unit
  SOURCES db_recordset_test.cpp db_fixture.h
  LIBS kelmar_core GTest::gmock)
orvelia_test(db_record_sets_test unit
  SOURCES db_record_sets_test.cpp db_fixture.h
  LIBS kelmar_core GTest::gmock)
orvelia_test(db_access_test unit
  SOURCES db_access_test.cpp db_fixture.h
  LIBS kelmar_core GTest::gmock)
