/*
 * Builds whole MCAP files in memory as byte strings. The small writers append little-endian fields
 * to a string, record() puts an opcode and a length before finished content, and two builders join
 * such records between a leading and a closing magic. write_mcap works out its indexes, statistics
 * and CRCs from a list of messages, while conformance_bytes takes most values from a listing and
 * works out only the chunks and their indexes. Stored offsets and CRCs are read off the growing
 * output, so each piece has to be appended in file order and each CRC taken once exactly the bytes
 * it covers are there.
 */
#pragma once
// A small MCAP writer for tests and benchmarks: lap files with plain, LZ4 or zstd chunks, and
// the byte-exact rebuild of a conformance file from the .json listing of its records.
// Header-only; links liblz4, libzstd and zlib through velmor_service.

#include "core/json.h"

#include <cstdint>
#include <lz4frame.h>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace velmor::testing::mcap_write {

// Eight bytes that both open and close a file. As they come first in the output, the offset of a
// record is at least 8 and 0 stays free to mean "no summary" in the footer.
inline const std::string MAGIC("\x89MCAP0\r\n", 8);

// Appends the low bytes of v, least significant first, whatever the byte order of the host: v =
// 0x0102 with bytes = 2 gives 02 01. Higher bits are dropped without an error, so the caller picks
// a width that holds the value.
inline void put_le(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void u8(std::string& out, uint64_t v) { put_le(out, v, 1); }
inline void u16(std::string& out, uint64_t v) { put_le(out, v, 2); }
inline void u32(std::string& out, uint64_t v) { put_le(out, v, 4); }
inline void u64(std::string& out, uint64_t v) { put_le(out, v, 8); }
// The prefix is the length in bytes as 32 bits, with no terminator, so an empty string still takes
// four zero bytes. The map writers and the message indexes use it for their bodies too.
inline void str(std::string& out, const std::string& s) {
    u32(out, s.size());
    out += s;
}
// As str, but with a 64-bit length, for attachment data and the stored records of a chunk.
inline void bytes64(std::string& out, const std::string& s) {
    u64(out, s.size());
    out += s;
}
// The prefix counts the bytes of the body, not the pairs: one pair "a", "b" gives a body of 5 + 5
// = 10 bytes and a prefix of 10. That is why the body is built apart first. Pairs keep the order
// given, and that order shows in the bytes.
inline void string_map(std::string& out, const std::vector<std::pair<std::string, std::string>>& m) {
    std::string body;
    for (const auto& [k, v] : m) {
        str(body, k);
        str(body, v);
    }
    str(out, body);
}
// Each entry takes 2 + 8 = 10 bytes, so two entries give a length prefix of 20.
inline void id_map(std::string& out, const std::vector<std::pair<uint16_t, uint64_t>>& m) {
    std::string body;
    for (const auto& [k, v] : m) {
        u16(body, k);
        u64(body, v);
    }
    str(out, body);
}
// The length counts the content alone, without the nine bytes of opcode and length before it: 20
// bytes of content make a record of 29.
inline std::string record(uint8_t opcode, const std::string& content) {
    std::string out;
    u8(out, opcode);
    u64(out, content.size());
    return out + content;
}
inline uint32_t crc(const std::string& s) {
    return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// An empty name means stored as is. Each codec gets a buffer of its worst-case size, so one call
// is enough, and the buffer is then cut to the size really written. LZ4 uses the frame format, not
// bare blocks. Any other name throws, as does a codec error.
inline std::string compress(const std::string& compression, const std::string& data) {
    if (compression.empty()) return data;
    if (compression == "lz4") {
        std::string out(LZ4F_compressFrameBound(data.size(), nullptr), '\0');
        const size_t n = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), nullptr);
        if (LZ4F_isError(n)) throw std::runtime_error("lz4 compression failed");
        out.resize(n);
        return out;
    }
    if (compression == "zstd") {
        std::string out(ZSTD_compressBound(data.size()), '\0');
        const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
        if (ZSTD_isError(n)) throw std::runtime_error("zstd compression failed");
        out.resize(n);
        return out;
    }
    throw std::runtime_error("unknown compression " + compression);
}

// One message to write. Its log_time also serves as the publish time, and its sequence number is
// its position in the list.
struct TestMessage {
    uint16_t channel_id = 1;
    uint64_t log_time = 0;
    std::string data;
};

// compression and message_index take effect only when messages_per_chunk is above 0, since loose
// messages have neither chunks nor indexes.
struct WriteOptions {
    std::string compression;          // "", "lz4" or "zstd" (chunks only)
    size_t messages_per_chunk = 0;    // 0: messages stand loose in the data section
    bool message_index = true;        // message index records after each chunk
    bool summary = true;              // schema, channel, statistics and chunk indexes
    bool crcs = true;                 // chunk, data and summary CRCs (else 0)
};

// A lap file: one JSON schema and one channel per channel id used, the messages in the order
// given.
inline std::string write_mcap(const std::vector<TestMessage>& messages, const WriteOptions& options = {}) {
    std::string out = MAGIC;
    {
        std::string c;
        str(c, "");
        str(c, "velmor-tests");
        out += record(0x01, c);
    }
    // A set, so each id gets one channel record however many messages use it, in ascending order.
    // No messages means no channels.
    std::set<uint16_t> channel_ids;
    for (const auto& m : messages) channel_ids.insert(m.channel_id);
    // The one schema has id 1, and each channel below refers to it by that id. The finished record
    // is kept because the summary repeats it byte for byte.
    std::string schema;
    u16(schema, 1);
    str(schema, "LapSample");
    str(schema, "jsonschema");
    str(schema, "{}");
    const std::string schema_record = record(0x03, schema);
    std::vector<std::string> channel_records;
    for (uint16_t id : channel_ids) {
        std::string ch;
        u16(ch, id);
        u16(ch, 1);
        str(ch, "/lap/" + std::to_string(id));
        str(ch, "json");
        string_map(ch, {});
        channel_records.push_back(record(0x04, ch));
    }
    // The payload goes last and without a length of its own, so it runs to the end of the record.
    auto message_record = [](const TestMessage& m, uint32_t seq) {
        std::string c;
        u16(c, m.channel_id);
        u32(c, seq);
        u64(c, m.log_time);
        u64(c, m.log_time);
        return record(0x05, c + m.data);
    };

    std::string chunk_indexes;
    uint32_t chunk_count = 0;
    if (options.messages_per_chunk == 0) {
        out += schema_record;
        for (const auto& r : channel_records) out += r;
        for (size_t i = 0; i < messages.size(); ++i) out += message_record(messages[i], static_cast<uint32_t>(i));
    } else {
        // Seven messages at three a chunk give chunks starting at 0, 3 and 6, the last holding one
        // message. The second condition lets an empty list through once, so that it still yields a
        // chunk, holding just the schema.
        for (size_t first = 0; first < messages.size() || (first == 0 && messages.empty()); first += options.messages_per_chunk) {
            // Schema and channels go into the first chunk only, ahead of the messages that refer
            // to them. Later chunks hold messages alone.
            std::string records = first == 0 ? schema_record : std::string();
            if (first == 0)
                for (const auto& r : channel_records) records += r;
            std::map<uint16_t, std::vector<std::pair<uint64_t, uint64_t>>> index;
            uint64_t start = UINT64_MAX, end = 0;
            const size_t last = std::min(messages.size(), first + options.messages_per_chunk);
            for (size_t i = first; i < last; ++i) {
                // The offset is taken before the message is appended, so it points at the opcode
                // of its record, counted from the start of the uncompressed records and not from
                // the start of the file.
                index[messages[i].channel_id].emplace_back(messages[i].log_time, records.size());
                records += message_record(messages[i], static_cast<uint32_t>(i));
                start = std::min(start, messages[i].log_time);
                end = std::max(end, messages[i].log_time);
            }
            // With no messages the minimum was never lowered, so an empty chunk gets the range 0
            // to 0.
            if (start == UINT64_MAX) start = 0;
            const std::string stored = compress(options.compression, records);
            std::string c;
            u64(c, start);
            u64(c, end);
            // Size and CRC describe the records before compression; the length written by bytes64
            // below is that of the stored form.
            u64(c, records.size());
            u32(c, options.crcs ? crc(records) : 0);
            str(c, options.compression);
            bytes64(c, stored);
            // An absolute file offset, taken before the chunk is appended. The magic is 8 bytes
            // and the header record 29 (9 + 4 + 4 + 12), so the first chunk stands at 37.
            const uint64_t chunk_at = out.size();
            out += record(0x06, c);
            const uint64_t chunk_length = out.size() - chunk_at;
            std::vector<std::pair<uint16_t, uint64_t>> offsets;
            const uint64_t index_at = out.size();
            if (options.message_index) {
                // One index record per channel seen in this chunk, by ascending id, with entries
                // in the order written and not sorted by time. Each record's offset is noted
                // before it is appended, for the chunk index below.
                for (const auto& [channel, entries] : index) {
                    offsets.emplace_back(channel, out.size());
                    std::string mi;
                    u16(mi, channel);
                    std::string body;
                    for (const auto& [t, o] : entries) {
                        u64(body, t);
                        u64(body, o);
                    }
                    str(mi, body);
                    out += record(0x07, mi);
                }
            }
            std::string ci;
            u64(ci, start);
            u64(ci, end);
            u64(ci, chunk_at);
            u64(ci, chunk_length);
            id_map(ci, offsets);
            // The length of all index records after this chunk. Without message indexes nothing
            // was appended since index_at, so it is 0 and the offset map is empty.
            u64(ci, out.size() - index_at);
            str(ci, options.compression);
            u64(ci, stored.size());
            u64(ci, records.size());
            // Held back until the summary, as chunk indexes belong there and not in the data
            // section.
            chunk_indexes += record(0x08, ci);
            ++chunk_count;
            if (messages.empty()) break;
        }
    }
    {
        std::string c;
        // Covers everything so far, from the leading magic up to this record, so it must be taken
        // before the record is appended.
        u32(c, options.crcs ? crc(out) : 0);
        out += record(0x0F, c);
    }
    uint64_t summary_start = 0;
    if (options.summary) {
        summary_start = out.size();
        out += schema_record;
        for (const auto& r : channel_records) out += r;
        // Statistics in their fixed order: messages, schemas, channels, attachments, metadata,
        // chunks, then the time range and the count per channel. The two zeros are there because
        // this writer makes no attachments or metadata.
        std::string st;
        u64(st, messages.size());
        u16(st, 1);
        u32(st, channel_ids.size());
        u32(st, 0);
        u32(st, 0);
        u32(st, chunk_count);
        uint64_t start = messages.empty() ? 0 : UINT64_MAX, end = 0;
        std::map<uint16_t, uint64_t> counts;
        for (const auto& m : messages) {
            start = std::min(start, m.log_time);
            end = std::max(end, m.log_time);
            ++counts[m.channel_id];
        }
        u64(st, start);
        u64(st, end);
        id_map(st, {counts.begin(), counts.end()});
        out += record(0x0B, st);
        out += chunk_indexes;
    }
    // The footer's CRC covers the summary (or, without one, the footer itself) up to the CRC.
    const uint64_t footer_at = out.size();
    // Written by hand instead of through record(), because the CRC also covers the footer's own
    // opcode and length, which must be in the output before it is taken. The content length is 8 +
    // 8 + 4 = 20.
    u8(out, 0x02);
    u64(out, 20);
    u64(out, summary_start);
    // No summary offset records are written, hence 0.
    u64(out, 0);
    u32(out, options.crcs ? crc(out.substr(summary_start ? summary_start : footer_at)) : 0);
    return out + MAGIC;
}

// The byte-exact rebuild of a conformance file from its .json listing ({"records": [...],
// "meta": {"variant": {"features": [...]}}}). The listing gives every record but the chunks and
// message indexes, whose places follow from the features: with "ch" the schemas, channels and
// messages of the data section travel in one plain chunk, with "mx" followed by one message
// index per channel; with "pad" every record outside a chunk but Message, DataEnd and Footer
// carries three extra bytes. The rebuild is right when its bytes give the CRCs the listing
// states (check it with conformance_crcs_match).
inline std::string conformance_bytes(const Json& spec) {
    std::set<std::string> features;
    for (const auto& f : spec["meta"]["variant"]["features"]) features.insert(f.get<std::string>());
    const bool chunked = features.count("ch") > 0;
    const bool indexed = features.count("mx") > 0;
    const std::string pad = features.count("pad") ? std::string("\x01\xff\xff", 3) : std::string();

    // Fields are listed as [name, value] pairs, so a value is found by a linear search. The result
    // refers into rec, and a missing name throws.
    auto field = [](const Json& rec, const char* name) -> const Json& {
        for (const auto& f : rec["fields"])
            if (f[0] == name) return f[1];
        throw std::runtime_error(std::string("no field ") + name);
    };
    // Numbers stand in the listing as decimal strings, which keeps all 64 bits exact.
    auto num = [&](const Json& rec, const char* name) { return std::stoull(field(rec, name).get<std::string>()); };
    auto text = [&](const Json& rec, const char* name) { return field(rec, name).get<std::string>(); };
    // Bytes are listed one by one as decimal strings: "255" becomes the byte FF.
    auto data = [&](const Json& rec, const char* name) {
        std::string out;
        for (const auto& b : field(rec, name)) out += static_cast<char>(std::stoi(b.get<std::string>()));
        return out;
    };
    auto smap = [&](const Json& rec, const char* name) {
        std::vector<std::pair<std::string, std::string>> m;
        for (const auto& [k, v] : field(rec, name).items()) m.emplace_back(k, v.get<std::string>());
        return m;
    };
    auto imap = [&](const Json& rec, const char* name) {
        std::vector<std::pair<uint16_t, uint64_t>> m;
        for (const auto& [k, v] : field(rec, name).items())
            m.emplace_back(static_cast<uint16_t>(std::stoul(k)), std::stoull(v.get<std::string>()));
        return m;
    };
    // Appends the fields of rec to c and returns the opcode. The order of the writes is the byte
    // layout, so it must not change. The CRCs of DataEnd and Footer are copied from the listing,
    // not computed. An unknown type throws.
    auto content = [&](const Json& rec, std::string& c) -> uint8_t {
        const std::string type = rec["type"];
        if (type == "Header") { str(c, text(rec, "profile")); str(c, text(rec, "library")); return 0x01; }
        if (type == "Schema") { u16(c, num(rec, "id")); str(c, text(rec, "name")); str(c, text(rec, "encoding")); str(c, data(rec, "data")); return 0x03; }
        if (type == "Channel") {
            u16(c, num(rec, "id")); u16(c, num(rec, "schema_id")); str(c, text(rec, "topic"));
            str(c, text(rec, "message_encoding")); string_map(c, smap(rec, "metadata")); return 0x04;
        }
        if (type == "Message") {
            u16(c, num(rec, "channel_id")); u32(c, num(rec, "sequence")); u64(c, num(rec, "log_time"));
            u64(c, num(rec, "publish_time")); c += data(rec, "data"); return 0x05;
        }
        // The CRC is computed before u32 appends it, so it covers all the fields ahead of it in
        // the content. c must therefore be empty on entry.
        if (type == "Attachment") {
            u64(c, num(rec, "log_time")); u64(c, num(rec, "create_time")); str(c, text(rec, "name"));
            str(c, text(rec, "media_type")); bytes64(c, data(rec, "data")); u32(c, crc(c)); return 0x09;
        }
        if (type == "Metadata") { str(c, text(rec, "name")); string_map(c, smap(rec, "metadata")); return 0x0C; }
        if (type == "DataEnd") { u32(c, num(rec, "data_section_crc")); return 0x0F; }
        if (type == "Statistics") {
            u64(c, num(rec, "message_count")); u16(c, num(rec, "schema_count")); u32(c, num(rec, "channel_count"));
            u32(c, num(rec, "attachment_count")); u32(c, num(rec, "metadata_count")); u32(c, num(rec, "chunk_count"));
            u64(c, num(rec, "message_start_time")); u64(c, num(rec, "message_end_time"));
            id_map(c, imap(rec, "channel_message_counts")); return 0x0B;
        }
        if (type == "ChunkIndex") {
            u64(c, num(rec, "message_start_time")); u64(c, num(rec, "message_end_time"));
            u64(c, num(rec, "chunk_start_offset")); u64(c, num(rec, "chunk_length"));
            id_map(c, imap(rec, "message_index_offsets")); u64(c, num(rec, "message_index_length"));
            str(c, text(rec, "compression")); u64(c, num(rec, "compressed_size")); u64(c, num(rec, "uncompressed_size"));
            return 0x08;
        }
        if (type == "AttachmentIndex") {
            u64(c, num(rec, "offset")); u64(c, num(rec, "length")); u64(c, num(rec, "log_time"));
            u64(c, num(rec, "create_time")); u64(c, num(rec, "data_size")); str(c, text(rec, "name"));
            str(c, text(rec, "media_type")); return 0x0A;
        }
        if (type == "MetadataIndex") { u64(c, num(rec, "offset")); u64(c, num(rec, "length")); str(c, text(rec, "name")); return 0x0D; }
        if (type == "SummaryOffset") { u8(c, num(rec, "group_opcode")); u64(c, num(rec, "group_start")); u64(c, num(rec, "group_length")); return 0x0E; }
        if (type == "Footer") { u64(c, num(rec, "summary_start")); u64(c, num(rec, "summary_offset_start")); u32(c, num(rec, "summary_crc")); return 0x02; }
        throw std::runtime_error("unknown record type " + type);
    };

    std::string out = MAGIC;
    std::string chunk;  // records of the open chunk
    std::map<uint16_t, std::vector<std::pair<uint64_t, uint64_t>>> index;
    uint64_t start = UINT64_MAX, end = 0;
    bool open = false;
    // Writes the open chunk and its indexes, then resets the state for the next one; does nothing
    // when none is open, so it can be called before any record. The chunk record itself takes no
    // padding, while its message indexes do.
    auto close_chunk = [&] {
        if (!open) return;
        if (start == UINT64_MAX) start = 0;
        std::string c;
        u64(c, start); u64(c, end); u64(c, chunk.size()); u32(c, crc(chunk)); str(c, ""); bytes64(c, chunk);
        out += record(0x06, c);
        if (indexed) {
            for (const auto& [channel, entries] : index) {
                std::string mi;
                u16(mi, channel);
                std::string body;
                for (const auto& [t, o] : entries) { u64(body, t); u64(body, o); }
                str(mi, body);
                out += record(0x07, mi + pad);
            }
        }
        chunk.clear();
        index.clear();
        start = UINT64_MAX;
        end = 0;
        open = false;
    };
    // Turns false at DataEnd, so that the schemas and channels repeated in the summary are written
    // loose and not gathered into another chunk.
    bool in_data = true;
    for (const auto& rec : spec["records"]) {
        const std::string type = rec["type"];
        std::string c;
        const uint8_t opcode = content(rec, c);
        const bool chunkable = in_data && chunked && (type == "Schema" || type == "Channel" || type == "Message");
        if (chunkable) {
            open = true;
            // Every channel of the chunk gets an index, even one with no messages in it.
            if (type == "Channel") index[static_cast<uint16_t>(num(rec, "id"))];
            if (type == "Message") {
                // As in write_mcap, the offset is the size of the chunk before this record joins
                // it, so the append below has to come after.
                index[static_cast<uint16_t>(num(rec, "channel_id"))].emplace_back(num(rec, "log_time"), chunk.size());
                start = std::min<uint64_t>(start, num(rec, "log_time"));
                end = std::max<uint64_t>(end, num(rec, "log_time"));
            }
            chunk += record(opcode, c);
            continue;
        }
        // A record that stays outside must follow the chunk gathered so far. This is the one place
        // where a chunk gets written, so the last chunk relies on a later record, such as DataEnd,
        // to close it.
        close_chunk();
        if (type == "DataEnd") in_data = false;
        const bool padded = type != "Message" && type != "DataEnd" && type != "Footer";
        // The padding is part of the content handed to record(), so the record's length counts the
        // three extra bytes.
        out += record(opcode, padded ? c + pad : c);
    }
    return out + MAGIC;
}

}  // namespace velmor::testing::mcap_write
