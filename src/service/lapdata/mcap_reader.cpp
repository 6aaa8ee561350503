/*
 * Reads MCAP containers from bytes in memory: records are framed by an opcode and a length, parsed
 * into typed structs, and chunks are unpacked and checked against stated sizes and CRCs. There are
 * three ways in. read_records visits every record in file order, the message readers share one
 * walk that picks out messages only, and read_summary starts from the footer and yields the
 * indexes that read_message_indexes and read_chunk_records follow. Structural errors raise
 * McapError, and ReaderLimits bounds chunk sizes, unpacked bytes and message counts.
 */
#include "service/lapdata/mcap_reader.h"

#include "core/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <lz4frame.h>
#include <memory>
#include <zlib.h>
#include <zstd.h>

namespace velmor::mcap {

namespace {

constexpr size_t MCAP_RECORD_PREFIX = 9;  // opcode and length
// Two 8-byte offsets and a 4-byte CRC, which lets read_summary find the footer by counting back
// from the end of the file.
constexpr size_t MCAP_FOOTER_CONTENT = 20;

// Reads the fields of one record's content, bounds-checked; a field that runs past the content
// raises McapError naming the record.
class McapCursor {
public:
    // The name is kept as a bare pointer, so it must outlive the cursor; the callers pass string
    // literals.
    McapCursor(std::string_view data, const char* what) : data_(data), what_(what) {}

    // at_ never passes the end of data_, so this subtraction cannot wrap.
    size_t remaining() const { return data_.size() - at_; }
    size_t position() const { return at_; }

    uint8_t u8() { return static_cast<uint8_t>(take(1)[0]); }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    uint64_t u64() { return little(8); }

    std::string_view bytes(uint64_t n) {
        // Compared as 64 bits before the cast, so a huge length cannot be cut down to a small one
        // where size_t is narrower.
        if (n > remaining()) short_field();
        return take(static_cast<size_t>(n));
    }
    std::string_view prefixed32() { return bytes(u32()); }
    std::string_view prefixed64() { return bytes(u64()); }
    std::string text() { return std::string(prefixed32()); }
    std::string_view rest() { return take(remaining()); }

    StringMap string_map() {
        // A second cursor limited to the map's own bytes keeps a bad entry length from reading
        // into the fields after the map.
        McapCursor entries(prefixed32(), what_);
        StringMap out;
        while (entries.remaining() > 0) {
            std::string key = entries.text();
            // The key is read in its own statement because the order in which arguments are
            // evaluated is not fixed. Pairs are appended, so a repeated key appears twice.
            out.emplace_back(std::move(key), entries.text());
        }
        return out;
    }

    template <typename K, typename V>
    std::vector<std::pair<K, V>> pair_list() {
        McapCursor entries(prefixed32(), what_);
        // Pairs are packed without padding, so a 16-bit and a 64-bit field take 10 bytes: a
        // 30-byte list holds 3 pairs, and 35 bytes are refused.
        if (entries.remaining() % (sizeof(K) + sizeof(V)) != 0) entries.short_field();
        std::vector<std::pair<K, V>> out;
        out.reserve(entries.remaining() / (sizeof(K) + sizeof(V)));
        while (entries.remaining() > 0) {
            const auto k = static_cast<K>(entries.little(sizeof(K)));
            out.emplace_back(k, static_cast<V>(entries.little(sizeof(V))));
        }
        return out;
    }

    [[noreturn]] void short_field() const { throw McapError(format("truncated {} record", what_)); }

private:
    std::string_view take(size_t n) {
        if (n > remaining()) short_field();
        std::string_view out = data_.substr(at_, n);
        at_ += n;
        return out;
    }
    // Reads an unsigned little-endian number of at most 8 bytes; a larger n would overrun the
    // result.
    uint64_t little(size_t n) {
        const std::string_view b = take(n);
        // The memcpy below fills only the low n bytes, so the rest must already be zero.
        uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, b.data(), n);
        } else {
            for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(b[i]);
        }
        return v;
    }

    std::string_view data_;
    size_t at_ = 0;
    const char* what_;
};

// The one record the message walk reads millions of: parsed without going through Record.
Message parse_message(std::string_view content) {
    McapCursor c(content, "Message");
    Message r;
    r.channel_id = c.u16();
    r.sequence = c.u32();
    r.log_time = c.u64();
    r.publish_time = c.u64();
    // A message has no length field for its data: whatever follows the 22 bytes of fixed fields
    // belongs to it.
    r.data = c.rest();
    return r;
}

// Fields are read in their stored order, one statement each, because every read advances the
// cursor. Content that is too short raises McapError, while bytes left after the last known field
// of a record are ignored.
Record parse_record(uint8_t opcode, std::string_view content) {
    switch (static_cast<Opcode>(opcode)) {
        case Opcode::Header: {
            McapCursor c(content, "Header");
            Header r;
            r.profile = c.text();
            r.library = c.text();
            return r;
        }
        case Opcode::Footer: {
            McapCursor c(content, "Footer");
            Footer r;
            r.summary_start = c.u64();
            r.summary_offset_start = c.u64();
            r.summary_crc = c.u32();
            return r;
        }
        case Opcode::Schema: {
            McapCursor c(content, "Schema");
            Schema r;
            r.id = c.u16();
            r.name = c.text();
            r.encoding = c.text();
            r.data = c.prefixed32();
            return r;
        }
        case Opcode::Channel: {
            McapCursor c(content, "Channel");
            Channel r;
            r.id = c.u16();
            r.schema_id = c.u16();
            r.topic = c.text();
            r.message_encoding = c.text();
            r.metadata = c.string_map();
            return r;
        }
        case Opcode::Message: {
            McapCursor c(content, "Message");
            Message r;
            r.channel_id = c.u16();
            r.sequence = c.u32();
            r.log_time = c.u64();
            r.publish_time = c.u64();
            r.data = c.rest();
            return r;
        }
        case Opcode::Chunk: {
            McapCursor c(content, "Chunk");
            Chunk r;
            r.message_start_time = c.u64();
            r.message_end_time = c.u64();
            r.uncompressed_size = c.u64();
            r.uncompressed_crc = c.u32();
            r.compression = c.text();
            r.records = c.prefixed64();
            return r;
        }
        case Opcode::MessageIndex: {
            McapCursor c(content, "MessageIndex");
            MessageIndex r;
            r.channel_id = c.u16();
            r.records = c.pair_list<uint64_t, uint64_t>();
            return r;
        }
        case Opcode::ChunkIndex: {
            McapCursor c(content, "ChunkIndex");
            ChunkIndex r;
            r.message_start_time = c.u64();
            r.message_end_time = c.u64();
            r.chunk_start_offset = c.u64();
            r.chunk_length = c.u64();
            r.message_index_offsets = c.pair_list<uint16_t, uint64_t>();
            r.message_index_length = c.u64();
            r.compression = c.text();
            r.compressed_size = c.u64();
            r.uncompressed_size = c.u64();
            return r;
        }
        case Opcode::Attachment: {
            McapCursor c(content, "Attachment");
            Attachment r;
            r.log_time = c.u64();
            r.create_time = c.u64();
            r.name = c.text();
            r.media_type = c.text();
            r.data = c.prefixed64();
            // The position just before the CRC field, so the checksum covers all of the
            // attachment's content ahead of it. A stored CRC of 0 means there is none to check.
            const size_t covered = c.position();
            r.crc = c.u32();
            if (r.crc != 0 && crc32(content.substr(0, covered)) != r.crc)
                throw McapError("attachment CRC mismatch");
            return r;
        }
        case Opcode::AttachmentIndex: {
            McapCursor c(content, "AttachmentIndex");
            AttachmentIndex r;
            r.offset = c.u64();
            r.length = c.u64();
            r.log_time = c.u64();
            r.create_time = c.u64();
            r.data_size = c.u64();
            r.name = c.text();
            r.media_type = c.text();
            return r;
        }
        case Opcode::Statistics: {
            McapCursor c(content, "Statistics");
            Statistics r;
            r.message_count = c.u64();
            r.schema_count = c.u16();
            r.channel_count = c.u32();
            r.attachment_count = c.u32();
            r.metadata_count = c.u32();
            r.chunk_count = c.u32();
            r.message_start_time = c.u64();
            r.message_end_time = c.u64();
            r.channel_message_counts = c.pair_list<uint16_t, uint64_t>();
            return r;
        }
        case Opcode::Metadata: {
            McapCursor c(content, "Metadata");
            Metadata r;
            r.name = c.text();
            r.metadata = c.string_map();
            return r;
        }
        case Opcode::MetadataIndex: {
            McapCursor c(content, "MetadataIndex");
            MetadataIndex r;
            r.offset = c.u64();
            r.length = c.u64();
            r.name = c.text();
            return r;
        }
        case Opcode::SummaryOffset: {
            McapCursor c(content, "SummaryOffset");
            SummaryOffset r;
            r.group_opcode = c.u8();
            r.group_start = c.u64();
            r.group_length = c.u64();
            return r;
        }
        case Opcode::DataEnd: {
            McapCursor c(content, "DataEnd");
            DataEnd r;
            r.data_section_crc = c.u32();
            return r;
        }
    }
    // An unfamiliar opcode is no error: the record keeps its raw content, and the walk can step
    // over it by its length.
    return UnknownRecord{opcode, content};
}

// One record at `at` of `data`: its opcode and content; raises when it runs past the end.
struct RawRecord {
    uint8_t opcode = 0;
    std::string_view content;
    // Offset just past this record in the same data, which is where the next one starts.
    size_t end = 0;
};

// The caller must pass an offset no greater than the data's size, or the subtraction below would
// wrap. A record at 8 with length 20 has its content from 17 up to 37, and end is 37.
RawRecord raw_record_at(std::string_view data, size_t at) {
    if (data.size() - at < MCAP_RECORD_PREFIX) throw McapError("truncated record");
    McapCursor prefix(data.substr(at, MCAP_RECORD_PREFIX), "record");
    RawRecord r;
    r.opcode = prefix.u8();
    const uint64_t length = prefix.u64();
    // The length is compared with what is left instead of being added to the offset, so a length
    // near the 64-bit maximum cannot overflow past the check.
    if (length > data.size() - at - MCAP_RECORD_PREFIX)
        throw McapError(format("record at offset {} runs past the end", at));
    r.content = data.substr(at + MCAP_RECORD_PREFIX, static_cast<size_t>(length));
    r.end = at + MCAP_RECORD_PREFIX + static_cast<size_t>(length);
    return r;
}

// Tests the opening bytes only; the closing magic is checked by the readers that reach the end of
// the file.
void check_magic(std::string_view bytes) {
    if (bytes.size() < MAGIC.size() || bytes.substr(0, MAGIC.size()) != MAGIC)
        throw McapError("not an MCAP file (bad magic)");
}

// The output buffer of a decompression, in a buffer the caller may keep for the next chunk: it
// grows (doubling) towards the stated size as output arrives, so a chunk that only claims a huge
// size costs no huge allocation, and it never shrinks, so a kept buffer is written again without
// being cleared or faulted in again.
class McapGrowingOutput {
public:
    McapGrowingOutput(std::string& out, uint64_t stated, size_t stored) : stated_(static_cast<size_t>(stated)), out_(out) {
        // Starts at four times the stored size but at least 64 KiB, and never above the stated
        // size. For 10,000 stored bytes that claim 1,000,000, the first room is 65,536, then
        // 131,072, 262,144, 524,288 and finally 1,000,000.
        const size_t first = std::min<size_t>(stated_, std::max<size_t>(size_t(1) << 16, stored * 4));
        if (out_.size() < first) out_.resize(first);
        // A reused buffer can be longer than this chunk, so the limit is kept apart from the
        // buffer's length and stops at the stated size.
        limit_ = std::min(out_.size(), stated_);
    }
    // Must be fetched again after grow(), since resizing may move the buffer.
    char* at() { return out_.data() + filled_; }
    size_t room() const { return limit_ - filled_; }
    void advance(size_t n) { filled_ += n; }
    size_t filled() const { return filled_; }
    // Makes room for more output; false when the stated size is reached.
    bool grow() {
        if (limit_ >= stated_) return false;
        limit_ = std::min(stated_, limit_ * 2);
        if (out_.size() < limit_) out_.resize(limit_);
        return true;
    }

private:
    size_t stated_;
    std::string& out_;
    size_t limit_ = 0;
    size_t filled_ = 0;
};

// Each decompression writes the chunk's records at the start of `out` (which may be longer) and
// returns their size.
size_t decompress_lz4(std::string_view stored, uint64_t size, std::string& buffer) {
    LZ4F_dctx* raw = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&raw, LZ4F_VERSION)))
        throw McapError("cannot start LZ4 decompression");
    // Owns the context from here on, so each throw below still frees it.
    std::unique_ptr<LZ4F_dctx, decltype(&LZ4F_freeDecompressionContext)> ctx(raw, &LZ4F_freeDecompressionContext);
    McapGrowingOutput out(buffer, size, stored.size());
    size_t in_at = 0;
    // LZ4F_decompress returns 0 once the frame is complete, and any other value that is not an
    // error means more is expected. Starting at 1 only lets the loop begin.
    size_t hint = 1;
    while (hint != 0) {
        // Once the stated size is reached the frame may only end: a byte more is too much.
        const bool full = out.room() == 0 && !out.grow();
        // With the output full, the decoder still has to read the frame's end marker. It gets this
        // single spare byte as its destination, and if anything is written there the chunk is too
        // large.
        char probe = 0;
        size_t out_size = full ? 1 : out.room();
        // Both sizes go in as the space or input available and come back as the amounts written
        // and consumed.
        size_t in_size = stored.size() - in_at;
        hint = LZ4F_decompress(ctx.get(), full ? &probe : out.at(), &out_size, stored.data() + in_at, &in_size,
                               nullptr);
        if (LZ4F_isError(hint)) throw McapError(format("LZ4 chunk: {}", LZ4F_getErrorName(hint)));
        in_at += in_size;
        if (full && out_size > 0) throw McapError("LZ4 chunk is larger than its stated size");
        if (!full) out.advance(out_size);
        // The frame wants more, yet nothing was read or written, so the input has run out and
        // another turn would loop forever.
        if (hint != 0 && in_size == 0 && out_size == 0) throw McapError("truncated LZ4 chunk");
    }
    // Only one frame is accepted per LZ4 chunk.
    if (in_at != stored.size()) throw McapError("bytes after the LZ4 frame of a chunk");
    if (out.filled() != size) throw McapError("LZ4 chunk is smaller than its stated size");
    return out.filled();
}

size_t decompress_zstd(std::string_view stored, uint64_t size, std::string& buffer) {
    // One context per thread, reused chunk after chunk (making one costs more than a small chunk).
    thread_local std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!ctx) throw McapError("cannot start zstd decompression");
    // An earlier chunk on this thread may have failed in the middle of a frame; the reset drops
    // that state and keeps the context's memory.
    ZSTD_DCtx_reset(ctx.get(), ZSTD_reset_session_only);
    // A single frame that names the stated size is decoded in one go into a buffer of that size
    // (the streaming decoder would allocate a window of its own for every chunk).
    if (ZSTD_getFrameContentSize(stored.data(), stored.size()) == size &&
        ZSTD_findFrameCompressedSize(stored.data(), stored.size()) == stored.size()) {
        if (buffer.size() < size) buffer.resize(static_cast<size_t>(size));
        const size_t n = ZSTD_decompressDCtx(ctx.get(), buffer.data(), static_cast<size_t>(size), stored.data(), stored.size());
        if (ZSTD_isError(n)) throw McapError(format("zstd chunk: {}", ZSTD_getErrorName(n)));
        // The buffer may be longer than this chunk, so the returned count is what tells how much
        // was decoded.
        if (n != size) throw McapError("zstd chunk is smaller than its stated size");
        return n;
    }
    McapGrowingOutput out(buffer, size, stored.size());
    ZSTD_inBuffer in{stored.data(), stored.size(), 0};
    // Takes what the single call cannot: frames that do not state the expected size, or several
    // frames in a row. A return of 0 with input left means one frame has ended, and the next turn
    // continues with the following one.
    for (;;) {
        if (out.room() == 0 && !out.grow()) {
            // Stated size reached: anything more (this frame or another) is too much.
            char probe = 0;
            ZSTD_outBuffer extra{&probe, 1, 0};
            const size_t more = ZSTD_decompressStream(ctx.get(), &extra, &in);
            if (ZSTD_isError(more)) throw McapError(format("zstd chunk: {}", ZSTD_getErrorName(more)));
            if (extra.pos > 0) throw McapError("zstd chunk is larger than its stated size");
            // Zero here means the frame is closed. Together with fully consumed input, that is the
            // one good ending once the output is full.
            if (more == 0 && in.pos == in.size) break;
            throw McapError(in.pos == in.size ? "truncated zstd chunk" : "bytes after the zstd frame of a chunk");
        }
        ZSTD_outBuffer dst{out.at(), out.room(), 0};
        const size_t ret = ZSTD_decompressStream(ctx.get(), &dst, &in);
        if (ZSTD_isError(ret)) throw McapError(format("zstd chunk: {}", ZSTD_getErrorName(ret)));
        out.advance(dst.pos);
        if (ret == 0 && in.pos == in.size) break;
        // Unused output space shows the decoder has nothing more to give. If the space was filled
        // exactly, output may still be pending inside it, so the loop goes on even though the
        // input is used up.
        if (in.pos == in.size && dst.pos < dst.size) throw McapError("truncated zstd chunk");
    }
    if (out.filled() != size) throw McapError("zstd chunk is smaller than its stated size");
    return out.filled();
}

// The stated size is tested against the limit before any decoder or buffer is touched. For the
// compressed forms the buffer can end up longer than the records, so callers must use the returned
// size.
size_t decompress_chunk_into(std::string_view compression, std::string_view stored, uint64_t uncompressed_size,
                             uint64_t max_size, std::string& buffer) {
    if (uncompressed_size > max_size)
        throw McapError(format("chunk of {} bytes exceeds the limit", uncompressed_size));
    if (compression == "lz4") return decompress_lz4(stored, uncompressed_size, buffer);
    if (compression == "zstd") return decompress_zstd(stored, uncompressed_size, buffer);
    if (compression.empty()) {
        if (stored.size() != uncompressed_size) throw McapError("plain chunk size differs from its stated size");
        buffer.assign(stored);
        return stored.size();
    }
    throw McapError(format("unsupported chunk compression \"{}\"", compression));
}

// "256 MiB" for whole mebibytes, else the bytes.
std::string size_text(uint64_t bytes) {
    return bytes % (1u << 20) == 0 ? format("{} MiB", bytes >> 20) : format("{} bytes", bytes);
}

// The records of a chunk as a readable buffer: the stored bytes themselves when plain, else
// decompressed into `holder` (which may be longer than the records; a kept holder is reused).
// `held` counts the unpacked bytes of the call against the total bound.
std::string_view chunk_records(const Chunk& chunk, std::string& holder, const ReaderLimits& limits,
                               uint64_t& held) {
    // Tested here as well because plain chunks do not go through decompress_chunk_into.
    if (chunk.uncompressed_size > limits.max_chunk_size)
        throw McapError(format("chunk of {} bytes exceeds the limit", chunk.uncompressed_size));
    std::string_view records;
    if (chunk.compression.empty()) {
        if (chunk.records.size() != chunk.uncompressed_size)
            throw McapError("plain chunk size differs from its stated size");
        records = chunk.records;
    } else {
        // Checked before unpacking, so a chunk that would break the total bound is never
        // decompressed. Plain chunks are read in place and do not count.
        if (held + chunk.uncompressed_size > limits.max_total_uncompressed)
            throw McapError(format("chunks unpack to more than {}", size_text(limits.max_total_uncompressed)));
        const size_t n = decompress_chunk_into(chunk.compression, chunk.records, chunk.uncompressed_size,
                                               limits.max_chunk_size, holder);
        held += chunk.uncompressed_size;
        records = std::string_view(holder.data(), n);
    }
    // The CRC covers the unpacked records, not the stored bytes, and 0 means none was written.
    if (chunk.uncompressed_crc != 0 && crc32(records) != chunk.uncompressed_crc)
        throw McapError("chunk CRC mismatch");
    return records;
}

template <typename Visit>
void visit_chunk_records(std::string_view records, uint64_t chunk_offset, Visit&& visit) {
    size_t at = 0;
    while (at < records.size()) {
        const RawRecord raw = raw_record_at(records, at);
        // The position pairs the offset within the unpacked records with the file offset of the
        // chunk itself. A chunk found inside a chunk is visited as a record but not unpacked.
        visit(parse_record(raw.opcode, raw.content), RecordPosition{at, chunk_offset});
        at = raw.end;
    }
}

}  // namespace

// Passing an earlier result as crc continues that checksum over further data; empty data returns
// it unchanged.
uint32_t crc32(std::string_view data, uint32_t crc) {
    // zlib takes at most uInt bytes a call.
    uLong value = crc;
    while (!data.empty()) {
        // Pieces of at most 1 GiB fit zlib's length type, so 2.5 GiB takes three calls, each
        // continuing from the last value.
        const size_t n = std::min<size_t>(data.size(), 1u << 30);
        value = ::crc32(value, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n));
        data.remove_prefix(n);
    }
    return static_cast<uint32_t>(value);
}

std::string decompress_chunk(std::string_view compression, std::string_view stored, uint64_t uncompressed_size,
                             uint64_t max_size) {
    std::string out;
    // The call fills out first, and resize then sets its length to the size of the records.
    out.resize(decompress_chunk_into(compression, stored, uncompressed_size, max_size, out));
    return out;
}

const char* record_name(const Record& record) {
    // Indexed by the position of the alternative in the Record variant, so both orders must match:
    // a new alternative needs its name at the same place here.
    static constexpr const char* names[] = {"Header",       "Footer",     "Schema",          "Channel",
                                            "Message",      "Chunk",      "MessageIndex",    "ChunkIndex",
                                            "Attachment",   "AttachmentIndex", "Statistics", "Metadata",
                                            "MetadataIndex", "SummaryOffset", "DataEnd",     "Unknown"};
    return names[record.index()];
}

// Nothing is checked on construction; a bad file is reported by the method that reads it.
McapReader::McapReader(std::string_view bytes, ReaderLimits limits) : bytes_(bytes), limits_(limits) {}

// The visitor sees a chunk record first and then the records inside it. Checks happen along the
// way, so records may already have been visited when a later error is raised.
void McapReader::read_records(const RecordVisitor& visit) const {
    check_magic(bytes_);
    size_t at = MAGIC.size();
    bool first = true;
    uint64_t held = 0;
    for (;;) {
        if (at >= bytes_.size()) throw McapError("file ends before its footer");
        const RawRecord raw = raw_record_at(bytes_, at);
        const Record record = parse_record(raw.opcode, raw.content);
        if (first && !std::holds_alternative<Header>(record)) throw McapError("file does not start with a header");
        first = false;
        if (const auto* end = std::get_if<DataEnd>(&record)) {
            // The CRC runs from the first byte of the file, opening magic included, up to the
            // start of this DataEnd record.
            if (end->data_section_crc != 0 && crc32(bytes_.substr(0, at)) != end->data_section_crc)
                throw McapError("data section CRC mismatch");
        }
        visit(record, RecordPosition{at, std::nullopt});
        if (const auto* chunk = std::get_if<Chunk>(&record)) {
            std::string holder;
            const std::string_view records = chunk_records(*chunk, holder, limits_, held);
            visit_chunk_records(records, at, visit);
            // The unpacked buffer dies at the end of this block, so its bytes are given back. Here
            // the total bound therefore weighs one chunk at a time.
            if (!chunk->compression.empty()) held -= chunk->uncompressed_size;
        }
        at = raw.end;
        if (std::holds_alternative<Footer>(record)) break;
    }
    // The rest of the file must equal the magic exactly, so trailing bytes are refused too.
    if (bytes_.substr(at) != MAGIC) throw McapError("file does not end with the magic after its footer");
}

Summary McapReader::read_summary() const {
    check_magic(bytes_);
    const size_t footer_size = MCAP_RECORD_PREFIX + MCAP_FOOTER_CONTENT;
    if (bytes_.size() < MAGIC.size() * 2 + footer_size) throw McapError("file too short for a footer");
    if (bytes_.substr(bytes_.size() - MAGIC.size()) != MAGIC) throw McapError("file does not end with the magic");
    // The footer has a fixed size, so it is found from the end: with the 8-byte magic, a file of
    // 200 bytes has it at 200 - 8 - 29 = 163.
    const size_t footer_at = bytes_.size() - MAGIC.size() - footer_size;
    const RawRecord raw = raw_record_at(bytes_, footer_at);
    // Requiring the record to end at the closing magic also proves that its length is the expected
    // 20 bytes.
    if (raw.opcode != static_cast<uint8_t>(Opcode::Footer) || raw.end != bytes_.size() - MAGIC.size())
        throw McapError("no footer before the closing magic");
    const Footer footer = std::get<Footer>(parse_record(raw.opcode, raw.content));

    Summary summary;
    if (footer.summary_start != 0 && (footer.summary_start < MAGIC.size() || footer.summary_start > footer_at))
        throw McapError("summary start outside the file");
    // A summary start of 0 means there is no summary section. Starting at the footer then makes
    // the loop below run zero times, and the summary comes back empty.
    const size_t start = footer.summary_start != 0 ? static_cast<size_t>(footer.summary_start) : footer_at;
    // With the summary at 100 and the footer at 163, the covered length is 163 + 9 + 16 - 100 = 88
    // bytes.
    if (footer.summary_crc != 0) {
        // Covers the summary section (none: nothing) and the footer up to its CRC field.
        const size_t covered = footer_at + MCAP_RECORD_PREFIX + 16 - start;
        if (crc32(bytes_.substr(start, covered)) != footer.summary_crc) throw McapError("summary CRC mismatch");
    }
    // Cut at the footer, so a summary record with a wrong length raises an error instead of
    // reading into the footer.
    const std::string_view section = bytes_.substr(0, footer_at);
    size_t at = start;
    while (at < footer_at) {
        const RawRecord rec = raw_record_at(section, at);
        Record record = parse_record(rec.opcode, rec.content);
        // Files a copy of the record under its type and must run before the record is moved into
        // the full list. Types without a list of their own appear only in records, and a later
        // Statistics replaces an earlier one.
        std::visit(
            [&summary](const auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, Schema>) summary.schemas.push_back(r);
                else if constexpr (std::is_same_v<T, Channel>) summary.channels.push_back(r);
                else if constexpr (std::is_same_v<T, Statistics>) summary.statistics = r;
                else if constexpr (std::is_same_v<T, ChunkIndex>) summary.chunk_indexes.push_back(r);
                else if constexpr (std::is_same_v<T, AttachmentIndex>) summary.attachment_indexes.push_back(r);
                else if constexpr (std::is_same_v<T, MetadataIndex>) summary.metadata_indexes.push_back(r);
                else if constexpr (std::is_same_v<T, SummaryOffset>) summary.summary_offsets.push_back(r);
            },
            record);
        summary.records.push_back(std::move(record));
        at = rec.end;
    }
    return summary;
}

// Follows the offsets listed in a chunk index and returns the message indexes in that same order.
// Each target must be a MessageIndex for the listed channel, so a stale or wrong offset raises an
// error instead of giving another channel's entries.
std::vector<MessageIndex> McapReader::read_message_indexes(const ChunkIndex& index) const {
    std::vector<MessageIndex> out;
    for (const auto& [channel, offset] : index.message_index_offsets) {
        // Keeps the offset inside the file, as raw_record_at requires.
        if (offset >= bytes_.size()) throw McapError("message index offset outside the file");
        const RawRecord raw = raw_record_at(bytes_, static_cast<size_t>(offset));
        if (raw.opcode != static_cast<uint8_t>(Opcode::MessageIndex))
            throw McapError("chunk index points at no message index");
        auto record = std::get<MessageIndex>(parse_record(raw.opcode, raw.content));
        if (record.channel_id != channel) throw McapError("message index of another channel");
        out.push_back(std::move(record));
    }
    return out;
}

std::string McapReader::read_chunk_records(const ChunkIndex& index) const {
    if (index.chunk_start_offset >= bytes_.size()) throw McapError("chunk offset outside the file");
    const RawRecord raw = raw_record_at(bytes_, static_cast<size_t>(index.chunk_start_offset));
    if (raw.opcode != static_cast<uint8_t>(Opcode::Chunk)) throw McapError("chunk index points at no chunk");
    const Chunk chunk = std::get<Chunk>(parse_record(raw.opcode, raw.content));
    // An index that describes another chunk than the one at its offset is refused, not followed.
    if (index.chunk_length != raw.end - index.chunk_start_offset || index.compression != chunk.compression ||
        index.compressed_size != chunk.records.size() || index.uncompressed_size != chunk.uncompressed_size)
        throw McapError("chunk index does not match its chunk");
    std::string holder;
    // Each call counts from zero, so the total bound applies to this one chunk.
    uint64_t held = 0;
    const std::string_view records = chunk_records(chunk, holder, limits_, held);
    // An empty holder means the chunk was plain, or held no records, so the view is copied.
    // Otherwise the unpacked buffer is cut to size and returned.
    if (holder.empty()) return std::string(records);
    holder.resize(records.size());
    return holder;
}

namespace {

// A message found by the walk: its log time and where its content lies (parsed again, cheaply,
// when it is handed out; a third of a Message, which matters at millions of messages).
struct McapMessageRef {
    uint64_t log_time;
    // Points into the file bytes or into an unpacked chunk buffer, so both must stay alive until
    // the message is handed out.
    const char* content;
    size_t size;
};

// About how many messages the file holds, from above: every top-level message, and for each
// chunk the entries of the message indexes that follow it, or without them its stated size (at
// most sixteen times its stored size: a claim alone buys no memory) over the smallest message
// record (31 bytes), whichever is less. Reserving that keeps the walk from copying its list as
// it grows; a file that packs tighter or whose indexes say less only grows the list as it goes.
size_t mcap_message_bound(std::string_view bytes, const ReaderLimits& limits) {
    uint64_t bound = 0;
    uint64_t chunk_bound = 0, indexed = 0;
    bool in_chunk = false, has_index = false;
    // Closes the open chunk's estimate, if there is one, and clears the index count. Any record
    // other than a usable message index ends the run of indexes that belongs to the chunk before
    // it.
    const auto end_chunk = [&] {
        if (in_chunk) bound += has_index ? std::min(indexed, chunk_bound) : chunk_bound;
        in_chunk = has_index = false;
        indexed = 0;
    };
    size_t at = MAGIC.size();
    while (at + MCAP_RECORD_PREFIX <= bytes.size()) {
        const auto opcode = static_cast<Opcode>(bytes[at]);
        const uint64_t length = McapCursor(bytes.substr(at + 1, 8), "record").u64();
        // A record that runs past the end stops the estimate quietly; reporting it is left to the
        // walk.
        if (length > bytes.size() - at - MCAP_RECORD_PREFIX) break;
        // Six bytes are the channel id and the list's byte length, the least needed to read the
        // count.
        if (opcode == Opcode::MessageIndex && in_chunk && length >= 6) {
            const uint64_t listed = McapCursor(bytes.substr(at + MCAP_RECORD_PREFIX + 2, 4), "MessageIndex").u32();
            // Each index entry is a time and an offset of 8 bytes each, so a list of 1,600 bytes
            // stands for 100 messages.
            indexed += listed / 16;
            has_index = true;
        } else {
            end_chunk();
        }
        if (opcode == Opcode::Message) ++bound;
        // The stated size is the third 8-byte field of a chunk, so 24 bytes must be there to read
        // it.
        if (opcode == Opcode::Chunk && length >= 24) {
            const uint64_t size = McapCursor(bytes.substr(at + MCAP_RECORD_PREFIX + 16, 8), "Chunk").u64();
            // A chunk of 1,000 bytes that states 3,100 gives min(3,100, limit, 16,000) / 31 = 100
            // messages. One that claims a gigabyte is held to 16,000 / 31 = 516.
            chunk_bound = std::min({size, limits.max_chunk_size, length * 16}) / 31;
            in_chunk = true;
        }
        if (opcode == Opcode::Footer) break;
        at += MCAP_RECORD_PREFIX + static_cast<size_t>(length);
    }
    // Counts a chunk still open when the loop stops without a record after it.
    end_chunk();
    // Index lists could add up to more than the file can plausibly hold, so the sum is capped by
    // the file's own size: 3,100 bytes allow at most 1,600.
    bound = std::min<uint64_t>(bound, bytes.size() * 16 / 31);
    if (limits.max_messages != 0) bound = std::min(bound, limits.max_messages);
    return static_cast<size_t>(bound);
}

// The walk of the data section shared by the message readers: every record from the header to
// the footer and the closing magic, each message record's content (top-level, or inside a chunk
// unpacked into the buffer unpack_buffer() gives) handed to on_message in file order, with the
// header, the chunk bounds and CRCs, the total unpacked bytes and the data section CRC checked on
// the way. on_message returns false to end the walk there (nothing after it is checked).
template <typename OnMessage, typename UnpackBuffer>
void walk_message_records(std::string_view bytes, const ReaderLimits& limits, OnMessage&& on_message,
                          UnpackBuffer&& unpack_buffer) {
    check_magic(bytes);
    // Only grows during this walk, so the total bound applies to all its compressed chunks
    // together, unlike in read_records.
    uint64_t held = 0;
    size_t at = MAGIC.size();
    bool first = true;
    for (;;) {
        if (at >= bytes.size()) throw McapError("file ends before its footer");
        const RawRecord raw = raw_record_at(bytes, at);
        const auto opcode = static_cast<Opcode>(raw.opcode);
        if (first && opcode != Opcode::Header) throw McapError("file does not start with a header");
        first = false;
        if (opcode == Opcode::Message) {
            if (!on_message(raw.content)) return;
        } else if (opcode == Opcode::Chunk) {
            const Chunk chunk = std::get<Chunk>(parse_record(raw.opcode, raw.content));
            // A buffer is requested for plain chunks too, although chunk_records leaves it
            // untouched for them.
            const std::string_view records = chunk_records(chunk, unpack_buffer(chunk), limits, held);
            size_t in = 0;
            while (in < records.size()) {
                const RawRecord inner = raw_record_at(records, in);
                // Other records inside the chunk are stepped over by length without being parsed.
                if (inner.opcode == static_cast<uint8_t>(Opcode::Message) && !on_message(inner.content)) return;
                in = inner.end;
            }
        } else if (opcode == Opcode::DataEnd) {
            const DataEnd end = std::get<DataEnd>(parse_record(raw.opcode, raw.content));
            if (end.data_section_crc != 0 && crc32(bytes.substr(0, at)) != end.data_section_crc)
                throw McapError("data section CRC mismatch");
        } else if (opcode == Opcode::Footer) {
            at = raw.end;
            break;
        }
        at = raw.end;
    }
    if (bytes.substr(at) != MAGIC) throw McapError("file does not end with the magic after its footer");
}

}  // namespace

size_t McapReader::message_count_estimate() const {
    check_magic(bytes_);
    return mcap_message_bound(bytes_, limits_);
}

// Works in two passes: the walk validates the file and notes where each message lies, then the
// messages are visited in log-time order. The visitor is first called after the whole file has
// passed its checks, so an error in the file leaves it with nothing.
void McapReader::for_each_message(const std::function<void(const Message&)>& visit) const {
    // Chunk buffers are kept until every message has been handed out (a deque never moves its
    // elements, so the views into them stay valid).
    check_magic(bytes_);
    std::deque<std::string> buffers;
    std::vector<McapMessageRef> messages;
    messages.reserve(mcap_message_bound(bytes_, limits_));
    const uint64_t max_messages = limits_.max_messages;
    walk_message_records(
        bytes_, limits_,
        [&messages, max_messages](std::string_view content) {
            const Message m = parse_message(content);  // checks the fixed fields are there
            // Tested before adding, so exactly max_messages are accepted and the next one raises.
            // A limit of 0 means no limit.
            if (max_messages != 0 && messages.size() >= max_messages)
                throw McapError(format("more than {} messages", max_messages));  // before sorting them
            messages.push_back({m.log_time, content.data(), content.size()});
            return true;
        },
        [&buffers](const Chunk& chunk) -> std::string& {
            // A plain chunk is read where it lies, and needs no buffer.
            static thread_local std::string unused;
            if (chunk.compression.empty()) return unused;
            return buffers.emplace_back();
        });
    const auto earlier = [](const McapMessageRef& a, const McapMessageRef& b) { return a.log_time < b.log_time; };
    // Files already in order skip the sort. The stable sort keeps file order among equal times:
    // times 5, 3, 5 come out as 3, 5, 5 with the earlier-stored 5 first.
    if (!std::is_sorted(messages.begin(), messages.end(), earlier))
        std::stable_sort(messages.begin(), messages.end(), earlier);
    for (const McapMessageRef& m : messages) visit(parse_message(std::string_view(m.content, m.size)));
}

// Visits messages while the walk is still running and keeps one unpacked chunk at a time. On false
// the visitor has already received the messages before the first step back in time, and on an
// exception it may also have received some, so the caller must be able to discard them.
bool McapReader::for_each_message_in_stored_order(const std::function<void(const Message&)>& visit) const {
    std::string unpacked;  // one chunk at a time, reused
    const uint64_t max_messages = limits_.max_messages;
    uint64_t count = 0;
    uint64_t last_time = 0;
    bool in_order = true;
    walk_message_records(
        bytes_, limits_,
        [&](std::string_view content) {
            const Message m = parse_message(content);
            if (max_messages != 0 && count >= max_messages) throw McapError(format("more than {} messages", max_messages));
            // Equal times count as ordered. For times 10, 10, 12, 11 three messages are visited,
            // and the fourth ends the walk with false.
            if (count > 0 && m.log_time < last_time) {
                in_order = false;
                return false;
            }
            ++count;
            last_time = m.log_time;
            visit(m);
            return true;
        },
        [&unpacked](const Chunk&) -> std::string& { return unpacked; });
    return in_order;
}

}  // namespace velmor::mcap
