// Our MCAP reader: every file of the shared conformance corpus reads back to the listing of its
// records (streamed, and its summary through the footer), files with LZ4 and zstd chunks that
// the test writes itself give their messages in log-time order, and damaged files raise
// McapError.
//
// The corpus's .mcap files are stored as Git LFS pointers (the SHA-256 and size of the real
// file). Each file is therefore rebuilt from its .json listing (mcap_writer.h) and proven
// byte-identical to the original by that SHA-256 before it is read.
#include "service/lapdata/mcap_reader.h"
#include "support/mcap_writer.h"
#include "support/testkit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include "support/test_main.h"
#include <nlohmann/json.hpp>

using namespace velmor;
using namespace velmor::mcap;
namespace mw = velmor::testing::mcap_write;

namespace {

using Listing = nlohmann::json;  // keys sorted: maps compare whatever their order

Listing number(uint64_t v) { return std::to_string(v); }
Listing bytes(std::string_view b) {
    Listing out = Listing::array();
    for (char c : b) out.push_back(std::to_string(static_cast<unsigned char>(c)));
    return out;
}
Listing strings(const StringMap& m) {
    Listing out = Listing::object();
    for (const auto& [k, v] : m) out[k] = v;
    return out;
}
template <typename K, typename V>
Listing numbers(const std::vector<std::pair<K, V>>& m) {
    Listing out = Listing::object();
    for (const auto& [k, v] : m) out[std::to_string(k)] = std::to_string(v);
    return out;
}

// A record in the listing's form: {"type", "fields": [[name, value], ...] by name}; nullopt for
// the chunks and message indexes, which the listing leaves out.
std::optional<Listing> listed(const Record& record) {
    std::vector<std::pair<std::string, Listing>> f;
    std::visit(
        [&f](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Header>) {
                f = {{"library", r.library}, {"profile", r.profile}};
            } else if constexpr (std::is_same_v<T, Footer>) {
                f = {{"summary_crc", number(r.summary_crc)}, {"summary_offset_start", number(r.summary_offset_start)},
                     {"summary_start", number(r.summary_start)}};
            } else if constexpr (std::is_same_v<T, Schema>) {
                f = {{"data", bytes(r.data)}, {"encoding", r.encoding}, {"id", number(r.id)}, {"name", r.name}};
            } else if constexpr (std::is_same_v<T, Channel>) {
                f = {{"id", number(r.id)}, {"message_encoding", r.message_encoding}, {"metadata", strings(r.metadata)},
                     {"schema_id", number(r.schema_id)}, {"topic", r.topic}};
            } else if constexpr (std::is_same_v<T, Message>) {
                f = {{"channel_id", number(r.channel_id)}, {"data", bytes(r.data)}, {"log_time", number(r.log_time)},
                     {"publish_time", number(r.publish_time)}, {"sequence", number(r.sequence)}};
            } else if constexpr (std::is_same_v<T, ChunkIndex>) {
                f = {{"chunk_length", number(r.chunk_length)}, {"chunk_start_offset", number(r.chunk_start_offset)},
                     {"compressed_size", number(r.compressed_size)}, {"compression", r.compression},
                     {"message_end_time", number(r.message_end_time)},
                     {"message_index_length", number(r.message_index_length)},
                     {"message_index_offsets", numbers(r.message_index_offsets)},
                     {"message_start_time", number(r.message_start_time)},
                     {"uncompressed_size", number(r.uncompressed_size)}};
            } else if constexpr (std::is_same_v<T, Attachment>) {
                f = {{"create_time", number(r.create_time)}, {"data", bytes(r.data)}, {"log_time", number(r.log_time)},
                     {"media_type", r.media_type}, {"name", r.name}};
            } else if constexpr (std::is_same_v<T, AttachmentIndex>) {
                f = {{"create_time", number(r.create_time)}, {"data_size", number(r.data_size)},
                     {"length", number(r.length)}, {"log_time", number(r.log_time)}, {"media_type", r.media_type},
                     {"name", r.name}, {"offset", number(r.offset)}};
            } else if constexpr (std::is_same_v<T, Statistics>) {
                f = {{"attachment_count", number(r.attachment_count)}, {"channel_count", number(r.channel_count)},
                     {"channel_message_counts", numbers(r.channel_message_counts)},
                     {"chunk_count", number(r.chunk_count)}, {"message_count", number(r.message_count)},
                     {"message_end_time", number(r.message_end_time)},
                     {"message_start_time", number(r.message_start_time)},
                     {"metadata_count", number(r.metadata_count)}, {"schema_count", number(r.schema_count)}};
            } else if constexpr (std::is_same_v<T, Metadata>) {
                f = {{"metadata", strings(r.metadata)}, {"name", r.name}};
            } else if constexpr (std::is_same_v<T, MetadataIndex>) {
                f = {{"length", number(r.length)}, {"name", r.name}, {"offset", number(r.offset)}};
            } else if constexpr (std::is_same_v<T, SummaryOffset>) {
                f = {{"group_length", number(r.group_length)}, {"group_opcode", number(r.group_opcode)},
                     {"group_start", number(r.group_start)}};
            } else if constexpr (std::is_same_v<T, DataEnd>) {
                f = {{"data_section_crc", number(r.data_section_crc)}};
            }
        },
        record);
    if (std::holds_alternative<Chunk>(record) || std::holds_alternative<MessageIndex>(record) ||
        std::holds_alternative<UnknownRecord>(record))
        return std::nullopt;
    Listing fields = Listing::array();
    for (auto& [name, value] : f) fields.push_back(Listing::array({name, value}));
    return Listing{{"type", record_name(record)}, {"fields", fields}};
}

QString conformance_dir() { return testing::shared_fixture_path("mcap-conformance"); }

std::string read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The SHA-256 (hex) and size a Git LFS pointer names.
std::pair<QString, qint64> lfs_identity(const std::string& pointer) {
    const QString text = QString::fromStdString(pointer);
    const auto oid = QRegularExpression("oid sha256:([0-9a-f]{64})").match(text);
    const auto size = QRegularExpression("\\nsize (\\d+)").match(text);
    return {oid.captured(1), size.captured(1).toLongLong()};
}

std::vector<mw::TestMessage> lap_messages(size_t n) {
    std::vector<mw::TestMessage> out;
    for (size_t i = 0; i < n; ++i) {
        // Log times out of order in places (a late sample written after a later one).
        const uint64_t t = i % 7 == 3 ? i * 100 - 150 : i * 100;
        out.push_back({static_cast<uint16_t>(1 + i % 3), t, "{\"i\":" + std::to_string(i) + "}"});
    }
    return out;
}

std::vector<std::string> message_texts(const McapReader& reader) {
    std::vector<std::string> out;
    reader.for_each_message([&out](const Message& m) { out.emplace_back(m.data); });
    return out;
}

}  // namespace

class TestMcapReader : public QObject {
    Q_OBJECT

private slots:
    void conformance_data() {
        QTest::addColumn<QString>("listing");
        VELMOR_SKIP_WITHOUT_FIXTURE(conformance_dir());
        QDirIterator it(conformance_dir(), {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        files.sort();
        QVERIFY2(files.size() > 400, "the conformance corpus is missing");
        for (const QString& f : files) QTest::newRow(qPrintable(QFileInfo(f).completeBaseName())) << f;
    }

    // The rebuilt file is the original (its SHA-256 and size), its records stream back to the
    // listing, its summary is the listing's part after DataEnd, and every chunk index leads to
    // its chunk and message indexes, whose offsets hold messages of the listed log times.
    void conformance() {
        QFETCH(QString, listing);
        const Json spec = parse_json(read_all(listing));
        const std::string file = mw::conformance_bytes(spec);
        QString mcap_path = listing;
        mcap_path.replace(QRegularExpression("\\.json$"), ".mcap");
        const auto [sha, size] = lfs_identity(read_all(mcap_path));
        QCOMPARE(qint64(file.size()), size);
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(file),
                                                              QCryptographicHash::Sha256).toHex()), sha);

        const McapReader reader(file);
        Listing streamed = Listing::array();
        reader.read_records([&streamed](const Record& r, const RecordPosition&) {
            if (auto l = listed(r)) streamed.push_back(*l);
        });
        const Listing expected = Listing::parse(read_all(listing))["records"];
        QCOMPARE(QString::fromStdString(streamed.dump()), QString::fromStdString(expected.dump()));

        const Summary summary = reader.read_summary();
        Listing summary_listing = Listing::array();
        for (const Record& r : summary.records) summary_listing.push_back(*listed(r));
        Listing expected_summary = Listing::array();
        bool after_end = false;
        for (const auto& r : expected) {
            if (r["type"] == "Footer") break;
            if (after_end) expected_summary.push_back(r);
            after_end = after_end || r["type"] == "DataEnd";
        }
        QCOMPARE(QString::fromStdString(summary_listing.dump()), QString::fromStdString(expected_summary.dump()));

        for (const ChunkIndex& index : summary.chunk_indexes) {
            const std::string records = reader.read_chunk_records(index);
            QCOMPARE(records.size(), size_t(index.uncompressed_size));
            for (const MessageIndex& mi : reader.read_message_indexes(index)) {
                for (const auto& [log_time, offset] : mi.records) {
                    // A Message record of that channel and log time starts at the offset.
                    QVERIFY(offset + 9 + 22 <= records.size());
                    QCOMPARE(uint8_t(records[offset]), uint8_t(Opcode::Message));
                    uint16_t channel = uint8_t(records[offset + 9]) | uint8_t(records[offset + 10]) << 8;
                    QCOMPARE(channel, mi.channel_id);
                    uint64_t t = 0;
                    for (int b = 7; b >= 0; --b) t = t << 8 | uint8_t(records[offset + 15 + b]);
                    QCOMPARE(t, log_time);
                }
            }
        }
    }

    void conformance_messages_come_in_log_time_order() {
        const QString listing = conformance_dir() + "/TenMessages/TenMessages-ch-chx-mx-st-sum.json";
        VELMOR_SKIP_WITHOUT_FIXTURE(listing);
        const std::string file = mw::conformance_bytes(parse_json(read_all(listing)));
        std::vector<std::pair<uint64_t, uint32_t>> order;
        McapReader(file).for_each_message([&order](const Message& m) { order.emplace_back(m.log_time, m.sequence); });
        // The file holds log times 0 2 1 3 3 5 4 7 8 9; equal times keep their file order.
        const std::vector<std::pair<uint64_t, uint32_t>> expected{{0, 0}, {1, 2}, {2, 1}, {3, 3}, {3, 4},
                                                                  {4, 6}, {5, 5}, {7, 7}, {8, 8}, {9, 9}};
        QCOMPARE(order, expected);
    }

    void chunked_files_data() {
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("per_chunk");
        QTest::addColumn<int>("count");
        QTest::newRow("loose messages") << "" << 0 << 50;
        QTest::newRow("plain chunks") << "" << 8 << 50;
        QTest::newRow("lz4, one chunk") << "lz4" << 1000 << 50;
        QTest::newRow("lz4 chunks") << "lz4" << 7 << 50;
        QTest::newRow("zstd, one chunk") << "zstd" << 1000 << 50;
        QTest::newRow("zstd chunks") << "zstd" << 7 << 50;
        QTest::newRow("zstd, large chunks") << "zstd" << 20000 << 60000;
        QTest::newRow("lz4, empty chunk") << "lz4" << 5 << 0;
    }

    // Every message comes back once, sorted by log time (stable), whatever the chunking; the
    // summary's chunk indexes lead to the chunks, which decompress to their stated size.
    void chunked_files() {
        QFETCH(QString, compression);
        QFETCH(int, per_chunk);
        QFETCH(int, count);
        const auto messages = lap_messages(size_t(count));
        mw::WriteOptions options;
        options.compression = compression.toStdString();
        options.messages_per_chunk = size_t(per_chunk);
        const std::string file = mw::write_mcap(messages, options);

        auto sorted = messages;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.log_time < b.log_time; });
        std::vector<std::string> expected;
        for (const auto& m : sorted) expected.push_back(m.data);
        const McapReader reader(file);
        QCOMPARE(message_texts(reader), expected);

        const Summary summary = reader.read_summary();
        QVERIFY(summary.statistics);
        QCOMPARE(summary.statistics->message_count, uint64_t(count));
        size_t indexed = 0;
        for (const ChunkIndex& index : summary.chunk_indexes) {
            QCOMPARE(QString::fromStdString(index.compression), compression);
            QCOMPARE(reader.read_chunk_records(index).size(), size_t(index.uncompressed_size));
            for (const auto& mi : reader.read_message_indexes(index)) indexed += mi.records.size();
        }
        if (per_chunk > 0) QCOMPARE(indexed, size_t(count));
        size_t streamed = 0;
        size_t in_chunks = 0;
        reader.read_records([&](const Record& r, const RecordPosition& at) {
            if (!std::holds_alternative<Message>(r)) return;
            ++streamed;
            if (at.chunk_offset) ++in_chunks;
        });
        QCOMPARE(streamed, size_t(count));
        QCOMPARE(in_chunks, per_chunk > 0 ? size_t(count) : size_t(0));
    }

    // A chunk index is followed only to the chunk it describes: one whose sizes or compression
    // are another chunk's (the fuzzer's index claimed records its chunk does not hold) is refused.
    void chunk_index_must_match_its_chunk_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("refused");
        QTest::newRow("as written") << 0 << false;
        QTest::newRow("chunk length") << 1 << true;
        QTest::newRow("compression") << 2 << true;
        QTest::newRow("compressed size") << 3 << true;
        QTest::newRow("uncompressed size") << 4 << true;
        QTest::newRow("the next chunk's offset") << 5 << true;
    }
    void chunk_index_must_match_its_chunk() {
        QFETCH(int, field);
        QFETCH(bool, refused);
        mw::WriteOptions options;
        options.compression = "zstd";
        options.messages_per_chunk = 4;
        const std::string file = mw::write_mcap(lap_messages(7), options);
        const McapReader reader(file);
        const Summary summary = reader.read_summary();
        QCOMPARE(summary.chunk_indexes.size(), size_t(2));
        ChunkIndex index = summary.chunk_indexes[0];
        switch (field) {
        case 1: index.chunk_length += 1; break;
        case 2: index.compression = "lz4"; break;
        case 3: index.compressed_size -= 1; break;
        case 4: index.uncompressed_size += 1; break;
        case 5: index.chunk_start_offset = summary.chunk_indexes[1].chunk_start_offset; break;
        default: break;
        }
        try {
            const std::string records = reader.read_chunk_records(index);
            QVERIFY2(!refused, "taken");
            QCOMPARE(records.size(), size_t(index.uncompressed_size));
        } catch (const McapError& e) {
            QVERIFY2(refused, e.what());
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("MCAP: chunk index does not match its chunk"));
        }
    }

    void damaged_files_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        mw::WriteOptions zstd;
        zstd.compression = "zstd";
        zstd.messages_per_chunk = 4;
        const std::string good = mw::write_mcap(lap_messages(12), zstd);
        auto row = [](const char* name, const std::string& bytes, const char* error) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << QString(error);
        };
        row("empty", "", "bad magic");
        row("not MCAP", "{\"values\": []}", "bad magic");
        row("magic only", mw::MAGIC, "ends before its footer");
        row("cut in the middle", good.substr(0, good.size() / 2), "");
        row("cut before the closing magic", good.substr(0, good.size() - 3), "");
        std::string flipped = good;
        flipped[flipped.size() / 3] = char(flipped[flipped.size() / 3] ^ 0x40);
        row("a flipped byte", flipped, "");

        // Loose messages, one data byte changed after the data section's CRC was taken.
        std::string loose = mw::write_mcap(lap_messages(12));
        loose[loose.find("{\"i\":5}") + 5] = '6';
        row("loose message changed", loose, "data section CRC mismatch");

        // One chunk whose stated sizes or CRC lie (the CRC is taken of the records it holds).
        auto one_chunk = [](uint64_t stated_size, uint32_t crc_xor, const std::string& compression,
                            std::string stored, std::optional<std::string> plain = std::nullopt) {
            std::string out = mw::MAGIC + mw::record(0x01, std::string(8, '\0'));
            std::string c;
            mw::u64(c, 0);
            mw::u64(c, 0);
            mw::u64(c, stated_size);
            mw::u32(c, mw::crc(plain.value_or(stored)) ^ crc_xor);
            mw::str(c, compression);
            mw::bytes64(c, stored);
            out += mw::record(0x06, c);
            out += mw::record(0x0F, std::string(4, '\0'));
            out += mw::record(0x02, std::string(20, '\0'));
            return out + mw::MAGIC;
        };
        std::string msg;
        mw::u16(msg, 1);
        mw::u32(msg, 0);
        mw::u64(msg, 5);
        mw::u64(msg, 5);
        const std::string records = mw::record(0x05, msg + "{}");
        row("chunk CRC mismatch", one_chunk(records.size(), 1, "", records), "chunk CRC mismatch");
        row("plain chunk size lie", one_chunk(records.size() + 1, 0, "", records), "differs from its stated size");
        row("unknown compression", one_chunk(records.size(), 0, "brotli", records), "unsupported chunk compression");
        for (const std::string compression : {"lz4", "zstd"}) {
            const std::string stored = mw::compress(compression, records);
            row((compression + " chunk CRC mismatch").c_str(), one_chunk(records.size(), 1, compression, stored, records),
                "chunk CRC mismatch");
            row((compression + " unpacks to more").c_str(), one_chunk(records.size() - 1, 0, compression, stored, records),
                "larger than its stated size");
        }
        // Many messages, so that the output outgrows the first buffer before it passes the claim.
        std::string many;
        for (int i = 0; i < 5000; ++i) many += records;
        row("lz4 unpacks to far more", one_chunk(many.size() / 2, 0, "lz4", mw::compress("lz4", many), many),
            "larger than its stated size");
        row("lz4 claims more", one_chunk(records.size() + 10, 0, "lz4", mw::compress("lz4", records)), "");
        row("zstd claims less", one_chunk(records.size() - 1, 0, "zstd", mw::compress("zstd", records)), "");
        row("zstd bomb claim", one_chunk(uint64_t(1) << 40, 0, "zstd", mw::compress("zstd", records)), "exceeds the limit");
        row("lz4 garbage", one_chunk(records.size(), 0, "lz4", "garbage bytes"), "LZ4");
        // A record whose length runs past the file.
        std::string long_record = mw::MAGIC;
        long_record += '\x01';
        mw::u64(long_record, uint64_t(1) << 62);
        row("record length past the end", long_record, "runs past the end");
        // A message inside a chunk shorter than its fixed fields.
        const std::string short_message = mw::record(0x05, std::string(5, '\0'));
        row("short message in a chunk", one_chunk(short_message.size(), 0, "", short_message), "truncated Message");
    }

    void bounds_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qulonglong>("max_total");
        QTest::addColumn<qulonglong>("max_messages");
        QTest::addColumn<QString>("error");  // "": read whole
        QTest::addColumn<bool>("stored_order");  // the walk in stored order, else the sorted one
        mw::WriteOptions zstd;
        zstd.compression = "zstd";
        zstd.messages_per_chunk = 10;
        const std::string file = mw::write_mcap(lap_messages(40), zstd);
        std::vector<mw::TestMessage> in_order = lap_messages(40);
        for (size_t i = 0; i < in_order.size(); ++i) in_order[i].log_time = i * 100;
        const std::string ordered = mw::write_mcap(in_order, zstd);
        // Each chunk of 10 messages unpacks to about 400 bytes: four of them to about 1600.
        auto row = [](const std::string& name, const std::string& f, qulonglong max_total, qulonglong max_messages,
                      const char* error, bool stored) {
            QTest::newRow(name.c_str()) << QByteArray::fromStdString(f) << max_total << max_messages << QString(error) << stored;
        };
        for (bool stored : {false, true}) {
            const std::string& f = stored ? ordered : file;
            const std::string walk = stored ? " (stored order)" : "";
            row("within both" + walk, f, 1 << 20, 40, "", stored);
            row("chunks together past the total" + walk, f, 1000, 0, "chunks unpack to more than 1000 bytes", stored);
            row("one message too many" + walk, f, 1 << 20, 39, "more than 39 messages", stored);
        }
    }

    // The bounds hold for the file as a whole: chunks that are each small enough still may not
    // unpack past the total together, and the messages are counted across chunks. The sorted
    // walk hands out nothing before it refuses; the walk in stored order may have.
    void bounds() {
        QFETCH(QByteArray, file);
        QFETCH(qulonglong, max_total);
        QFETCH(qulonglong, max_messages);
        QFETCH(QString, error);
        QFETCH(bool, stored_order);
        const std::string bytes = file.toStdString();
        const McapReader reader(bytes, ReaderLimits{1 << 20, max_total, max_messages});
        size_t seen = 0;
        try {
            if (stored_order)
                QVERIFY(reader.for_each_message_in_stored_order([&seen](const Message&) { ++seen; }));
            else
                reader.for_each_message([&seen](const Message&) { ++seen; });
            QVERIFY2(error.isEmpty(), "no McapError");
            QCOMPARE(seen, size_t(40));
        } catch (const McapError& e) {
            QVERIFY2(!error.isEmpty() && QString(e.what()).contains(error), e.what());
            if (!stored_order) QCOMPARE(seen, size_t(0));
        }
    }

    // The walk in stored order hands out a file in time order exactly as the sorted walk does,
    // and ends at the first late message, handing out nothing from it on.
    void stored_order_walk_data() {
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("per_chunk");
        QTest::addColumn<int>("late_at");  // -1: none
        QTest::newRow("loose, in order") << "" << 0 << -1;
        QTest::newRow("lz4 chunks, in order") << "lz4" << 7 << -1;
        QTest::newRow("zstd chunks, late in a later chunk") << "zstd" << 7 << 23;
        QTest::newRow("loose, late fourth") << "" << 0 << 3;
    }
    void stored_order_walk() {
        QFETCH(QString, compression);
        QFETCH(int, per_chunk);
        QFETCH(int, late_at);
        std::vector<mw::TestMessage> messages;
        for (int i = 0; i < 40; ++i) {
            // Equal times in pairs, which stay in file order.
            uint64_t t = uint64_t(i / 2) * 100;
            if (i == late_at) t -= 50;
            messages.push_back({uint16_t(1 + i % 3), t, "{\"i\":" + std::to_string(i) + "}"});
        }
        mw::WriteOptions options;
        options.compression = compression.toStdString();
        options.messages_per_chunk = size_t(per_chunk);
        const std::string file = mw::write_mcap(messages, options);
        const McapReader reader(file);
        std::vector<std::string> stored;
        const bool whole = reader.for_each_message_in_stored_order([&stored](const Message& m) { stored.emplace_back(m.data); });
        QCOMPARE(whole, late_at < 0);
        const std::vector<std::string> sorted = message_texts(reader);
        if (whole) {
            QCOMPARE(stored, sorted);
        } else {
            QCOMPARE(int(stored.size()), late_at);
            for (int i = 0; i < late_at; ++i) QCOMPARE(stored[size_t(i)], "{\"i\":" + std::to_string(i) + "}");
        }
        QCOMPARE(reader.message_count_estimate(), size_t(40));
    }

    void equal_log_times_keep_file_order_data() {
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("per_chunk");
        QTest::newRow("loose") << "" << 0;
        QTest::newRow("lz4 chunks") << "lz4" << 9;
        QTest::newRow("zstd, one chunk") << "zstd" << 1000;
    }

    // More equal times than a sort handles by insertion: a late message first makes the walk
    // sort, and the forty sharing a time still come in the order they were written.
    void equal_log_times_keep_file_order() {
        QFETCH(QString, compression);
        QFETCH(int, per_chunk);
        std::vector<mw::TestMessage> messages{{1, 900, "{\"late\":1}"}};
        std::vector<std::string> expected;
        for (int i = 0; i < 40; ++i) {
            const std::string text = "{\"i\":" + std::to_string(i) + "}";
            messages.push_back({uint16_t(1 + i % 2), 500, text});
            expected.push_back(text);
        }
        expected.push_back("{\"late\":1}");
        mw::WriteOptions options;
        options.compression = compression.toStdString();
        options.messages_per_chunk = size_t(per_chunk);
        const std::string file = mw::write_mcap(messages, options);
        QCOMPARE(message_texts(McapReader(file)), expected);
    }

    // Each damaged file raises McapError (naming the cause where it is certain), from both
    // message walks and from the record stream alike, and never reads outside the input.
    void damaged_files() {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const std::string bytes = file.toStdString();
        const McapReader reader(bytes);
        for (int pass = 0; pass < 3; ++pass) {
            try {
                if (pass == 0)
                    reader.for_each_message([](const Message&) {});
                else if (pass == 1)
                    reader.read_records([](const Record&, const RecordPosition&) {});
                else if (!reader.for_each_message_in_stored_order([](const Message&) {}))
                    reader.for_each_message([](const Message&) {});  // a late message: read again sorted
                QFAIL("no McapError");
            } catch (const McapError& e) {
                QVERIFY2(QString(e.what()).contains(error), e.what());
            }
        }
    }
};

VELMOR_TEST_GUILESS_MAIN(TestMcapReader)
#include "tst_mcap_reader.moc"
