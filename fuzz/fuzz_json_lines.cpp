// libFuzzer target: the JSON-lines reader of lap-data answers over arbitrary bytes, then every
// line through the JSON parser as the lap-data reader takes it. ValueError is the documented
// answer to bad input; anything else is a finding.
#include "core/errors.h"
#include "core/json.h"
#include "service/lapdata/lap_data_stream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const velmor::JsonLines lines = velmor::split_json_lines(body);
        size_t total = 0;
        for (std::string_view line : lines) {
            if (line.empty() || line.find('\n') != std::string_view::npos) std::abort();
            total += line.size();
            try {
                velmor::parse_json(line);
            } catch (const velmor::ValueError&) {
            }
        }
        if (total > size) std::abort();
    } catch (const velmor::ValueError&) {
    }
    return 0;
}
