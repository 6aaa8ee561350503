// libFuzzer target: our MCAP reader and the lap-data conversion over arbitrary bytes. McapError
// and the other velmor::Error kinds are the documented answers to bad input; anything else (a
// crash, a sanitizer report, another exception, a hang) is a finding.
#include "core/errors.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/lapdata/mcap_reader.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet_mcap_messages(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        qInstallMessageHandler(quiet_mcap_messages);
        return true;
    }();
    (void)quiet;
    using namespace velmor::mcap;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Small limits keep a fuzzed size claim from costing memory the fuzzer would report.
    ReaderLimits limits;
    limits.max_chunk_size = 64u << 20;
    limits.max_total_uncompressed = 256u << 20;
    const McapReader reader(bytes, limits);
    try {
        size_t count = 0;
        reader.read_records([&count](const Record&, const RecordPosition&) { ++count; });
    } catch (const velmor::Error&) {
    }
    try {
        const Summary summary = reader.read_summary();
        for (const ChunkIndex& index : summary.chunk_indexes) {
            try {
                reader.read_message_indexes(index);
                if (reader.read_chunk_records(index).size() != index.uncompressed_size) std::abort();
            } catch (const velmor::Error&) {
            }
        }
    } catch (const velmor::Error&) {
    }
    try {
        uint64_t last = 0;
        reader.for_each_message([&last](const Message& m) {
            if (m.log_time < last) std::abort();  // log-time order is promised
            last = m.log_time;
        });
    } catch (const velmor::Error&) {
    }
    try {
        velmor::mcap_to_legacy_lap_stream(bytes);
    } catch (const velmor::Error&) {
    }
    return 0;
}
