# The dictionary source parser and checks on arbitrary bytes.
orvelia_fuzzer(builder_source fuzz_builder_source.cpp tavena_builder)
