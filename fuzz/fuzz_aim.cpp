// libFuzzer target: the AimTelemetryConverter over arbitrary bytes.
#include "fuzz_reader_main.h"
#include "racecalc/converters/aim_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const velmor::AimTelemetryConverter reader;
    return velmor::fuzz::run_one(reader, "csv", data, size);
}
