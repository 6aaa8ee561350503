#pragma once
// Our reader of MCAP containers, the form in which the GraphQL service sends a lap's samples.
//
// An MCAP file is the magic, a Header record, a data section (schemas, channels, messages, either
// loose or packed into chunks, each chunk optionally followed by its message index records;
// attachments, metadata), a DataEnd record, an optional summary section (repeated schemas and
// channels, statistics, chunk, attachment and metadata indexes, summary offsets), a Footer and
// the magic again. Every record is an opcode byte, a little-endian u64 length and its content;
// records may carry bytes after their known fields (a newer writer's additions), which are
// skipped. Chunks are stored plain, LZ4 frame or Zstandard compressed.
//
// The reader works on bytes in memory and never copies a message: the views it hands out point
// into the input or into chunk buffers that live as long as the call that handed them out.
// Truncated, inconsistent or over-large input raises McapError; nothing is read outside the
// input.

#include "core/errors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmor::mcap {

// Malformed or unsupported MCAP input.
class McapError : public ValueError {
public:
    explicit McapError(const std::string& text) : ValueError("MCAP: " + text) {}
    const char* kind() const noexcept override { return "McapError"; }
};

inline constexpr std::string_view MAGIC{"\x89MCAP0\r\n", 8};

enum class Opcode : uint8_t {
    Header = 0x01,
    Footer = 0x02,
    Schema = 0x03,
    Channel = 0x04,
    Message = 0x05,
    Chunk = 0x06,
    MessageIndex = 0x07,
    ChunkIndex = 0x08,
    Attachment = 0x09,
    AttachmentIndex = 0x0A,
    Statistics = 0x0B,
    Metadata = 0x0C,
    MetadataIndex = 0x0D,
    SummaryOffset = 0x0E,
    DataEnd = 0x0F,
};

// A Map<string, string> in the order the file holds it.
using StringMap = std::vector<std::pair<std::string, std::string>>;

struct Header {
    std::string profile;
    std::string library;
};
struct Footer {
    uint64_t summary_start = 0;
    uint64_t summary_offset_start = 0;
    uint32_t summary_crc = 0;
};
struct Schema {
    uint16_t id = 0;
    std::string name;
    std::string encoding;
    std::string_view data;
};
struct Channel {
    uint16_t id = 0;
    uint16_t schema_id = 0;
    std::string topic;
    std::string message_encoding;
    StringMap metadata;
};
struct Message {
    uint16_t channel_id = 0;
    uint32_t sequence = 0;
    uint64_t log_time = 0;
    uint64_t publish_time = 0;
    std::string_view data;
};
// A chunk as stored: `records` are the stored (possibly compressed) bytes.
struct Chunk {
    uint64_t message_start_time = 0;
    uint64_t message_end_time = 0;
    uint64_t uncompressed_size = 0;
    uint32_t uncompressed_crc = 0;
    std::string compression;
    std::string_view records;
};
struct MessageIndex {
    uint16_t channel_id = 0;
    std::vector<std::pair<uint64_t, uint64_t>> records;  // (log time, offset in the chunk's records)
};
struct ChunkIndex {
    uint64_t message_start_time = 0;
    uint64_t message_end_time = 0;
    uint64_t chunk_start_offset = 0;
    uint64_t chunk_length = 0;
    std::vector<std::pair<uint16_t, uint64_t>> message_index_offsets;  // (channel id, file offset)
    uint64_t message_index_length = 0;
    std::string compression;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
};
struct Attachment {
    uint64_t log_time = 0;
    uint64_t create_time = 0;
    std::string name;
    std::string media_type;
    std::string_view data;
    uint32_t crc = 0;
};
struct AttachmentIndex {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t log_time = 0;
    uint64_t create_time = 0;
    uint64_t data_size = 0;
    std::string name;
    std::string media_type;
};
struct Statistics {
    uint64_t message_count = 0;
    uint16_t schema_count = 0;
    uint32_t channel_count = 0;
    uint32_t attachment_count = 0;
    uint32_t metadata_count = 0;
    uint32_t chunk_count = 0;
    uint64_t message_start_time = 0;
    uint64_t message_end_time = 0;
    std::vector<std::pair<uint16_t, uint64_t>> channel_message_counts;
};
struct Metadata {
    std::string name;
    StringMap metadata;
};
struct MetadataIndex {
    uint64_t offset = 0;
    uint64_t length = 0;
    std::string name;
};
struct SummaryOffset {
    uint8_t group_opcode = 0;
    uint64_t group_start = 0;
    uint64_t group_length = 0;
};
struct DataEnd {
    uint32_t data_section_crc = 0;
};
// A record of an opcode this reader does not know (kept for forward compatibility).
struct UnknownRecord {
    uint8_t opcode = 0;
    std::string_view content;
};

using Record = std::variant<Header, Footer, Schema, Channel, Message, Chunk, MessageIndex, ChunkIndex, Attachment,
                            AttachmentIndex, Statistics, Metadata, MetadataIndex, SummaryOffset, DataEnd,
                            UnknownRecord>;

// Where a record sits: its offset in the file, and for a record inside a chunk the offset of
// that chunk (nullopt outside chunks) with the record's offset inside the chunk's records.
struct RecordPosition {
    uint64_t offset = 0;
    std::optional<uint64_t> chunk_offset;
};

// The summary section, read through the footer.
struct Summary {
    std::vector<Schema> schemas;
    std::vector<Channel> channels;
    std::optional<Statistics> statistics;
    std::vector<ChunkIndex> chunk_indexes;
    std::vector<AttachmentIndex> attachment_indexes;
    std::vector<MetadataIndex> metadata_indexes;
    std::vector<SummaryOffset> summary_offsets;
    // Every summary record in file order (the groups above are the same records by kind).
    std::vector<Record> records;
};

struct ReaderLimits {
    // The largest uncompressed chunk accepted (a claim beyond it is refused before decoding).
    uint64_t max_chunk_size = 512ull << 20;
    // The most uncompressed chunk bytes one call may hold at once.
    uint64_t max_total_uncompressed = 2048ull << 20;
    // The most messages for_each_message collects (0: no bound).
    uint64_t max_messages = 0;
};

// What one recorded lap may unpack to: a real lap (an hour at 100 Hz over a few hundred
// channels) stays well inside both, a compression bomb does not.
inline constexpr uint64_t LAP_MAX_UNPACKED_BYTES = 256ull << 20;
inline constexpr uint64_t LAP_MAX_MESSAGES = 20'000'000;
inline constexpr ReaderLimits LAP_READER_LIMITS{LAP_MAX_UNPACKED_BYTES, LAP_MAX_UNPACKED_BYTES, LAP_MAX_MESSAGES};

class McapReader {
public:
    // The bytes must stay alive and unchanged as long as the reader and the views it hands out.
    explicit McapReader(std::string_view bytes, ReaderLimits limits = {});

    using RecordVisitor = std::function<void(const Record&, const RecordPosition&)>;

    // Streams every record from the header to the footer in file order and checks the closing
    // magic. A chunk is reported, then the records it holds (decompressed, their CRC checked
    // when the chunk names one). A stored data-section CRC is checked at the DataEnd record.
    // Views into a chunk's records are valid during the visit only.
    void read_records(const RecordVisitor& visit) const;

    // The summary section through the footer; an empty summary when the file has none. The
    // stored summary CRC is checked when it is not 0.
    Summary read_summary() const;

    // The message index records of one chunk, read at the offsets its chunk index names.
    std::vector<MessageIndex> read_message_indexes(const ChunkIndex& index) const;

    // The records stored in the chunk a chunk index points at, decompressed (CRC checked).
    std::string read_chunk_records(const ChunkIndex& index) const;

    // Every message of the file (loose or in chunks, any channel) in log-time order; messages
    // with equal log times keep their file order. The views are valid during the call. More
    // than max_messages messages raise McapError before any is handed out.
    void for_each_message(const std::function<void(const Message&)>& visit) const;

    // The same walk for a file whose messages are stored in log-time order (as a logger writes
    // them): each message is handed out as it is read, with one chunk unpacked at a time, so the
    // walk holds no more than the largest chunk and no list of the file's messages. Returns false
    // at the first message whose log time is earlier than the one before, handing out nothing
    // more: the caller then drops what it was given and reads the file with for_each_message.
    // The checks and bounds are those of for_each_message, but a fault (or a message past the
    // bound) may be found after messages were handed out.
    bool for_each_message_in_stored_order(const std::function<void(const Message&)>& visit) const;

    // About how many messages the file holds, for reserving: exact for loose messages and for
    // chunks followed by their message indexes, else a bound from each chunk's stated size;
    // never more than the message bound. The file is not checked beyond its magic.
    size_t message_count_estimate() const;

private:
    std::string_view bytes_;
    ReaderLimits limits_;
};

// Decompresses a chunk's stored records into a buffer of exactly `uncompressed_size` bytes.
// `compression` is "", "lz4" (LZ4 frame) or "zstd"; any other raises McapError.
std::string decompress_chunk(std::string_view compression, std::string_view stored, uint64_t uncompressed_size,
                             uint64_t max_size);

// CRC-32 (ISO-HDLC, as zlib computes it), continued from `crc`.
uint32_t crc32(std::string_view data, uint32_t crc = 0);

// The name of a record's kind as the MCAP format names it ("Header", "ChunkIndex", ...).
const char* record_name(const Record& record);

}  // namespace velmor::mcap
