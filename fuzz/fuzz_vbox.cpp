// libFuzzer target: the VBoxTelemetryConverter over arbitrary bytes.
#include "fuzz_reader_main.h"
#include "racecalc/converters/vbox_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const velmor::VBoxTelemetryConverter reader;
    return velmor::fuzz::run_one(reader, "vbo", data, size);
}
