# The sample dictionary: compiled by the real tavena-build, read back from
# its tavena.mdb and index files, spelled against the uk_UA hunspell dictionary.
orvelia_test(sample_dictionary_test unit
  SOURCES sample_dictionary_test.cpp
  LIBS kelmar_core SQLite::SQLite3)
target_compile_definitions(sample_dictionary_test PRIVATE TAVENA_BUILD_PATH="$<TARGET_FILE:tavena-build>")
add_dependencies(sample_dictionary_test tavena-build)
