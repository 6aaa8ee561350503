// libFuzzer target: the VexacordCsvConverter (the own CSV log) over arbitrary bytes.
#include "fuzz_reader_main.h"
#include "racecalc/converters/vexacord_csv_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const velmor::VexacordCsvConverter reader;
    return velmor::fuzz::run_one(reader, "log", data, size);
}
