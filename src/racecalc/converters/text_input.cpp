/*
 * Turns the bytes of a text log into lines, fields and numbers, and writes numbers back as text.
 * open_text_file reads the file once through scan_text_file to pick an encoding and count lines,
 * then hands both to a TextFileReader, which opens the file again. next_line looks for a break in
 * the buffer and calls fill when it needs more bytes. CsvRecordReader pulls its lines from such a
 * reader, so both share one position. Both readers hand out views into buffers, which must be
 * parsed or copied before the next read.
 */
#include "racecalc/converters/text_input.h"
#include "racecalc/converters/aim_motec_vbox_numbers.h"

#include "core/errors.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/text.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Encodings

std::string_view encoding_name(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "utf-8" : "cp1252";
}

// The aliases accepted here go beyond the two spellings encoding_name gives back, so a name it
// wrote can be read again.
std::optional<TextEncoding> encoding_from_name(std::string_view name) {
    const std::string lower = lower_ascii(std::string(name));
    if (lower == "utf-8" || lower == "utf8" || lower == "utf_8") return TextEncoding::Utf8;
    if (lower == "cp1252" || lower == "windows-1252" || lower == "windows1252") return TextEncoding::Cp1252;
    return std::nullopt;
}

namespace {

// Tests eight bytes at once: a byte is ASCII when its top bit is clear, and the mask picks that
// bit in each byte, whatever the byte order. The memcpy allows any alignment of p. At least 8
// bytes must be readable, which the callers check with i + 8 <= n.
inline bool all_ascii8(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

// cp1252 characters of the bytes 0x80 to 0x9F; 0 where the byte is undefined.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one, two or three bytes, so cp must not exceed 0xFFFF. That holds for the cp1252 table,
// for 0xA0 to 0xFF and for 0xFFFD. Example: 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Runs a small state machine whose state outlives the call: need_ counts the continuation bytes
// still due, and lo_ and hi_ bound the next one. A chunk may therefore end inside a character and
// the next chunk goes on with it. After the first failure the fields stay frozen and each later
// call returns false.
bool Utf8Validator::feed(std::string_view bytes) {
    if (!ok_) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        if (need_ == 0) {
            while (i + 8 <= n && all_ascii8(p + i)) i += 8;
            if (i >= n) break;
            const unsigned char c = p[i];
            if (c < 0x80) {
                ++i;
                continue;
            }
            seq_start_ = fed_ + static_cast<int64_t>(i);
            lo_ = 0x80;
            hi_ = 0xBF;
            // C0 and C1 are left out because they could only start overlong forms of ASCII
            // characters, so they end in the failing branch below, as do stray continuation bytes
            // and F5 to FF.
            if (c >= 0xC2 && c <= 0xDF) {
                need_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need_ = 2;
                // A second byte below A0 would encode a character that fits in two bytes, so E0 80
                // 80 is refused.
                if (c == 0xE0) lo_ = 0xA0;
                // ED A0 80 would be U+D800, the first surrogate, so the second byte may not go
                // above 9F.
                if (c == 0xED) hi_ = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need_ = 3;
                // F0 followed by less than 90 would be an overlong form of a character that fits
                // in three bytes.
                if (c == 0xF0) lo_ = 0x90;
                // F4 90 80 80 would be U+110000, one past the last code point.
                if (c == 0xF4) hi_ = 0x8F;
            } else {
                ok_ = false;
                error_at_ = seq_start_;
                return false;
            }
            ++i;
        } else {
            const unsigned char c = p[i];
            if (c < lo_ || c > hi_) {
                ok_ = false;
                // The offset kept is that of the lead byte, not of the byte that broke the
                // sequence: for 61 E2 41 it is 1, not 2.
                error_at_ = seq_start_;
                return false;
            }
            // The narrowed range applies to the second byte alone; the bytes after it may take the
            // full 80 to BF.
            lo_ = 0x80;
            hi_ = 0xBF;
            --need_;
            ++i;
        }
    }
    // Added only after the loop, because seq_start_ is computed from the count of bytes before
    // this chunk.
    fed_ += static_cast<int64_t>(n);
    return true;
}

// A recorded error comes first. An open sequence is reported only as long as no further bytes
// complete it, so between chunks the result may be an offset that the next feed turns back into
// -1.
int64_t Utf8Validator::error_offset() const {
    if (error_at_ >= 0) return error_at_;
    if (need_ > 0) return seq_start_;
    return -1;
}

// Only 0x80 to 0x9F need the table, since cp1252 defines each byte outside that range. The offset
// is relative to bytes, and a caller working in chunks has to add the chunk's own offset.
int64_t cp1252_error_offset(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        while (i + 8 <= n && all_ascii8(p + i)) i += 8;
        if (i >= n) break;
        const unsigned char c = p[i];
        if (c >= 0x80 && c <= 0x9F && CP1252_HIGH[c - 0x80] == 0) return static_cast<int64_t>(i);
        ++i;
    }
    return -1;
}

std::string decode_to_utf8(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return std::string(bytes);
    std::string out;
    // A starting size only: a non-ASCII byte grows to two or three bytes. From 0xA0 up the byte
    // value is the code point itself, so E9 becomes U+00E9, written C3 A9.
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0xA0) append_utf8(out, CP1252_HIGH[c - 0x80] ? CP1252_HIGH[c - 0x80] : 0xFFFD);
        else append_utf8(out, c);
    }
    return out;
}

// Goes through UTF-8 for both encodings, so the cp1252 table is applied in one place and the two
// decoders agree on undefined bytes.
QString decode_to_qstring(std::string_view bytes, TextEncoding encoding) {
    const std::string utf8 = decode_to_utf8(bytes, encoding);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

constexpr qint64 SCAN_CHUNK = 65536;
// Upper limit of a reader's first buffer. Only a line that does not fit makes fill go beyond it.
constexpr size_t READ_CHUNK = 1 << 20;

// Builds the error without throwing it, so that the throw stays visible at the caller. The line
// number is passed in because the callers differ: fill names the line being read, the CSV reader
// the first line of the record.
ValueError line_too_long(const QString& path, int64_t line) {
    return ValueError(format("{} line {} is longer than {} MiB: not a log this program reads", path, line,
                             MAX_LOG_LINE_BYTES / (1024 * 1024)));
}

[[noreturn]] void throw_open_error(const QString& path, const QFile& file) {
    throw IOError(format("Cannot open {}: {}", path, file.errorString()));
}

// The offset of the first byte cp1252 does not define in the file, reading from its start; the
// file's position is put back at `resume_at`.
int64_t cp1252_error_before(QFile& file, int64_t resume_at) {
    if (!file.seek(0)) throw IOError(format("Cannot read {}: {}", file.fileName(), file.errorString()));
    std::string chunk(SCAN_CHUNK, '\0');
    int64_t offset = 0;
    int64_t found = -1;
    for (;;) {
        const qint64 n = file.read(chunk.data(), SCAN_CHUNK);
        if (n <= 0) break;
        const int64_t at = cp1252_error_offset(std::string_view(chunk.data(), static_cast<size_t>(n)));
        if (at >= 0) {
            // The position found is relative to the chunk, so the bytes of the earlier chunks are
            // added. cp1252 has one byte per character, so nothing can straddle two chunks and no
            // state is carried over.
            found = offset + at;
            break;
        }
        offset += n;
    }
    if (!file.seek(resume_at)) throw IOError(format("Cannot read {}: {}", file.fileName(), file.errorString()));
    return found;
}

}  // namespace

TextFileScan scan_text_file(const QString& path, const std::vector<TextEncoding>& encodings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw_open_error(path, file);
    TextFileScan scan;
    Utf8Validator utf8;
    int64_t cp1252_error = -1;
    bool cp1252_checked = false;
    int64_t offset = 0;
    int64_t breaks = 0;
    bool after_cr = false;   // the previous chunk ended with "\r"
    char last = 0;
    std::string chunk(SCAN_CHUNK, '\0');
    for (;;) {
        const qint64 n = file.read(chunk.data(), SCAN_CHUNK);
        if (n < 0) throw IOError(format("Cannot read {}: {}", path, file.errorString()));
        if (n == 0) break;
        const std::string_view bytes(chunk.data(), static_cast<size_t>(n));
        // cp1252 is checked only once UTF-8 has failed (a second pass in that rare case).
        if (!utf8.feed(bytes) && !cp1252_checked) {
            cp1252_checked = true;
            // offset does not yet include this chunk, so the scan has to go on at offset + n. The
            // validator refuses each later chunk too, and the flag set above keeps this pass from
            // running again for them.
            cp1252_error = cp1252_error_before(file, offset + n);
        }
        // Line breaks: every "\n", and every "\r" not followed by "\n".
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        // Settles a "\r" left open by the previous chunk. With "a\r" then "b" it counts here; with
        // "a\r" then "\nb" it does not, and the "\n" counts once in the loop below.
        if (after_cr && *p != '\n') ++breaks;
        after_cr = false;
        for (const char* q = p; q < end; ++q) breaks += (*q == '\n');
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q))));) {
            if (q + 1 < end) {
                if (q[1] != '\n') ++breaks;
            } else {
                // The byte that decides whether this "\r" stands alone is in the next chunk, so
                // the count waits.
                after_cr = true;
            }
            ++q;
        }
        last = bytes.back();
        offset += n;
    }
    // The file ended right after a "\r", so no "\n" can follow and it is a break of its own.
    if (after_cr) ++breaks;
    // A file that stops inside a multi-byte character passes each feed and fails only in finish,
    // so the cp1252 check may still be due here.
    if (!utf8.finish() && !cp1252_checked) cp1252_error = cp1252_error_before(file, offset);
    scan.size = offset;
    // A last line without a break counts as well: "a\nb" has one break and two lines, "a\n" has
    // one line, an empty file has none.
    scan.lines = breaks + (offset > 0 && last != '\n' && last != '\r' ? 1 : 0);

    const std::vector<TextEncoding> candidates =
        encodings.empty() ? std::vector<TextEncoding>{TextEncoding::Utf8, TextEncoding::Cp1252} : encodings;
    for (TextEncoding e : candidates) {
        const bool ok = e == TextEncoding::Utf8 ? utf8.finish() : cp1252_error < 0;
        if (ok) {
            scan.encoding = e;
            scan.error_offset = -1;
            return scan;
        }
    }
    scan.encoding = candidates.back();
    scan.error_offset = scan.encoding == TextEncoding::Utf8 ? utf8.error_offset() : cp1252_error;
    return scan;
}

// The scan's results are only stored here; nothing checks them against the file. The object owns
// file_ through a raw pointer, which is why the copying of readers is left to the move operations.
TextFileReader::TextFileReader(const QString& path, TextEncoding encoding, int64_t line_count, int64_t error_offset)
    : path_(path), encoding_(encoding), line_count_(line_count), error_offset_(error_offset), file_(new QFile(path)) {
    // The destructor does not run when a constructor throws, so the QFile has to be deleted on
    // this path.
    if (!file_->open(QIODevice::ReadOnly)) {
        QFile failed(path);
        delete file_;
        file_ = nullptr;
        throw_open_error(path, failed);
    }
    // A small file takes a buffer of its size: zeroing a whole chunk would cost more than
    // reading it.
    buffer_.resize(static_cast<size_t>(std::clamp<int64_t>(file_->size() + 1, 4096, int64_t(READ_CHUNK))));
}

TextFileReader::~TextFileReader() { delete file_; }

// Takes over the open file together with the buffer and its positions, so reading goes on in the
// middle of a line. Clearing other.file_ keeps its destructor from deleting the file. Views handed
// out earlier should not be used after a move, as a short buffer may be copied to a new place.
TextFileReader::TextFileReader(TextFileReader&& other) noexcept
    : path_(std::move(other.path_)), encoding_(other.encoding_), line_count_(other.line_count_),
      error_offset_(other.error_offset_), file_(other.file_), buffer_(std::move(other.buffer_)), pos_(other.pos_),
      end_(other.end_), file_pos_(other.file_pos_), eof_(other.eof_), had_break_(other.had_break_),
      line_number_(other.line_number_) {
    other.file_ = nullptr;
}

TextFileReader& TextFileReader::operator=(TextFileReader&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed and freed first, since its pointer is about to be
        // overwritten. The self-assignment test above keeps this from deleting the file that is to
        // be kept.
        delete file_;
        path_ = std::move(other.path_);
        encoding_ = other.encoding_;
        line_count_ = other.line_count_;
        error_offset_ = other.error_offset_;
        file_ = other.file_;
        other.file_ = nullptr;
        buffer_ = std::move(other.buffer_);
        pos_ = other.pos_;
        end_ = other.end_;
        file_pos_ = other.file_pos_;
        eof_ = other.eof_;
        had_break_ = other.had_break_;
        line_number_ = other.line_number_;
    }
    return *this;
}

int64_t TextFileReader::size() const { return file_ ? file_->size() : 0; }

std::string TextFileReader::where() const { return format("{} line {}", path_, line_number_); }

// Invalidates each pointer and view into buffer_, because the tail moves to the front and the
// buffer may be reallocated. That is why next_line starts its search again after a call. A false
// result also sets eof_, which ends the retry loop there.
bool TextFileReader::fill() {
    if (eof_ || !file_) {
        eof_ = true;
        return false;
    }
    if (pos_ > 0) {
        // The tail may overlap its new place, so memmove is needed and memcpy would not do.
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buffer_.size()) {
        // What is left unread is one unfinished line, as long as the buffer.
        if (static_cast<int64_t>(end_) > MAX_LOG_LINE_BYTES) throw line_too_long(path_, line_number_ + 1);
        // Doubling keeps the copying low for long lines. The cap of one byte over the limit lets
        // the check above see that a line is too long instead of growing further.
        buffer_.resize(std::min(buffer_.size() * 2, static_cast<size_t>(MAX_LOG_LINE_BYTES) + 1));
    }
    const qint64 n = file_->read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
    if (n < 0) throw IOError(format("Cannot read {}: {}", path_, file_->errorString()));
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<size_t>(n);
    // file_pos_ matches end_, not pos_. position() and the offsets in next_line subtract the
    // unread bytes from it, so the two must advance together.
    file_pos_ += n;
    return true;
}

// Each turn of the loop either finds a whole line, reaches the end of the file, or calls fill and
// searches again from the start of the unfinished line. pos_ moves only when a line is returned,
// so an unfinished line stays in the buffer.
bool TextFileReader::next_line(std::string_view& line) {
    for (;;) {
        const char* base = buffer_.data();
        const char* p = base + pos_;
        const size_t avail = end_ - pos_;
        const char* nl = avail ? static_cast<const char*>(std::memchr(p, '\n', avail)) : nullptr;
        const size_t span = nl ? static_cast<size_t>(nl - p) : avail;
        // Searched only up to the "\n", so a "\r" found here comes first and is the break that
        // counts.
        const char* cr = span ? static_cast<const char*>(std::memchr(p, '\r', span)) : nullptr;
        const char* brk = cr ? cr : nl;
        if (brk && *brk == '\r' && brk + 1 == base + end_ && !eof_) {
            // A "\r" at the end of the buffer: look at the next byte first (the buffer moves).
            fill();
            continue;
        }
        size_t line_end;
        size_t next;
        if (brk) {
            line_end = static_cast<size_t>(brk - base);
            next = line_end + 1;
            // Takes "\r\n" as one break. The check above has made sure that the byte after a "\r"
            // is in the buffer, unless the file ends there.
            if (*brk == '\r' && next < end_ && base[next] == '\n') ++next;
            had_break_ = true;
        } else if (!eof_) {
            fill();  // the buffer moves: search again
            continue;
        } else {
            // A file that ends with a break gives no extra empty line: "a\n" yields "a" and then
            // false. had_break_ and the line number stay those of the last line.
            if (pos_ >= end_) return false;
            line_end = end_;
            next = end_;
            had_break_ = false;
        }
        // File offsets of the line's start and of the byte after its break. With file_pos_ 1000,
        // end_ 600 and pos_ 100, the line starts at offset 500.
        const int64_t line_start_offset = file_pos_ - static_cast<int64_t>(end_ - pos_);
        const int64_t next_offset = file_pos_ - static_cast<int64_t>(end_ - next);
        ++line_number_;
        // True when the undecodable byte lies in this line or its break, or before the line, which
        // happens after a seek past it. In that last case the byte is no longer in the buffer and
        // the message shows 00.
        if (error_offset_ >= 0 && next_offset > error_offset_) {
            const auto byte = static_cast<unsigned char>(
                error_offset_ >= line_start_offset ? buffer_[pos_ + static_cast<size_t>(error_offset_ - line_start_offset)] : 0);
            static const char* hex = "0123456789abcdef";
            const std::string code = std::string(1, hex[byte >> 4]) + hex[byte & 0xF];
            throw ValueError(format("'{}' codec can't decode byte 0x{} in {} on line {}", encoding_name(encoding_), code,
                                    path_, line_number_));
        }
        line = std::string_view(base + pos_, line_end - pos_);
        pos_ = next;
        return true;
    }
}

// line_number is the number of the line before position, since next_line adds one: position() and
// line_number() taken together form a valid pair, and 0, 0 starts over. Buffered bytes are
// dropped, and eof_ must be cleared or fill would refuse to read.
void TextFileReader::seek(int64_t position, int64_t line_number) {
    if (!file_ || !file_->seek(position)) throw IOError(format("Cannot seek in {}", path_));
    pos_ = end_ = 0;
    file_pos_ = position;
    eof_ = false;
    had_break_ = false;
    line_number_ = line_number;
}

// Reads the file twice, first in the scan and then through the reader. A file that no candidate
// decodes is still opened: its lines can be read up to the one with the bad byte, where next_line
// throws.
TextFileReader open_text_file(const QString& path, const std::vector<TextEncoding>& encodings) {
    const TextFileScan scan = scan_text_file(path, encodings);
    // An empty list means UTF-8 and then cp1252 in scan_text_file, so UTF-8 counts as the first
    // choice here too.
    const TextEncoding first = encodings.empty() ? TextEncoding::Utf8 : encodings.front();
    if (scan.error_offset >= 0)
        log_warning("telemetry-integration: Falling back to {} for {}", encoding_name(scan.encoding), path);
    if (scan.encoding != first) log_info("telemetry-integration: Using {} to read {}", encoding_name(scan.encoding), path);
    return TextFileReader(path, scan.encoding, scan.lines, scan.error_offset);
}

// ---------------------------------------------------------------------------------------------
// Fields

void split_fields(std::string_view text, char separator, std::vector<std::string_view>& out) {
    // At least one field always comes out, and a separator at the end adds an empty one: "a,"
    // gives "a" and "". out keeps its capacity, so one vector reused for many lines saves
    // allocations.
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

namespace {

// QuoteInQuoted means that a quote was just seen inside a quoted field. Only the next character
// tells whether it closed the field or was the first half of a doubled quote.
enum class CsvState { StartField, InField, InQuoted, QuoteInQuoted };

// Feeds one line into the CSV state machine; returns true when the record goes on to the next
// line (an open quoted field).
bool csv_feed_line(std::string_view line, char separator, CsvState& state, std::string& scratch,
                   std::vector<size_t>& bounds) {
    // Field texts are joined in scratch without separators, and bounds holds where each one ends.
    // The line a,"b,c" leaves "ab,c" with bounds 1 and 4. Offsets are kept rather than views
    // because scratch may move as it grows.
    for (char c : line) {
        switch (state) {
            case CsvState::StartField:
                if (c == '"') state = CsvState::InQuoted;
                else if (c == separator) bounds.push_back(scratch.size());
                else {
                    scratch += c;
                    state = CsvState::InField;
                }
                break;
            // A quote in the middle of an unquoted field is an ordinary character here, so 5"
            // stays as it is.
            case CsvState::InField:
                if (c == separator) {
                    bounds.push_back(scratch.size());
                    state = CsvState::StartField;
                } else {
                    scratch += c;
                }
                break;
            case CsvState::InQuoted:
                if (c == '"') state = CsvState::QuoteInQuoted;
                else scratch += c;
                break;
            case CsvState::QuoteInQuoted:
                if (c == '"') {
                    scratch += '"';
                    state = CsvState::InQuoted;
                } else if (c == separator) {
                    bounds.push_back(scratch.size());
                    state = CsvState::StartField;
                } else {
                    scratch += c;
                    state = CsvState::InField;
                }
                break;
        }
    }
    // The break inside the quotes belongs to the field and is stored as "\n", whichever break the
    // file has. It is added before it is known whether another line exists, so the caller must
    // remove it when none follows. No bound is pushed, as the field is still open.
    if (state == CsvState::InQuoted) {
        scratch += '\n';
        return true;
    }
    bounds.push_back(scratch.size());
    return false;
}

}  // namespace

std::vector<std::string> split_csv_text(std::string_view text, char separator) {
    std::vector<std::string> out;
    // An empty text gives no fields at all, unlike split_fields, which gives one empty field.
    if (text.empty()) return out;
    std::string scratch;
    std::vector<size_t> bounds;
    CsvState state = CsvState::StartField;
    if (csv_feed_line(text, separator, state, scratch, bounds)) {
        scratch.pop_back();  // no line follows: the open quote ends with the text
        bounds.push_back(scratch.size());
    }
    size_t from = 0;
    for (size_t b : bounds) {
        out.emplace_back(scratch, from, b - from);
        from = b;
    }
    return out;
}

// Keeps a reference, so the TextFileReader must outlive this object. Lines read from it directly
// are missing from the records.
CsvRecordReader::CsvRecordReader(TextFileReader& reader, char separator) : reader_(reader), separator_(separator) {}

// Lines without a quote are cut in place as views into the reader's buffer. Others go through the
// state machine, and their fields are views into scratch_. At the end of the file it returns false
// and leaves fields and the record's number as they were.
bool CsvRecordReader::next(std::vector<std::string_view>& fields) {
    std::string_view line;
    if (!reader_.next_line(line)) return false;
    ++record_index_;
    first_line_ = reader_.line_number();
    record_cut_ = false;
    fields.clear();
    if (line.empty()) return true;
    // Quick path: a line without quotes splits at every separator.
    {
        const char* p = line.data();
        const char* e = p + line.size();
        const char* start = p;
        bool quoted = false;
        for (; p < e; ++p) {
            const char c = *p;
            if (c == separator_) {
                fields.emplace_back(start, static_cast<size_t>(p - start));
                start = p + 1;
            } else if (c == '"') {
                quoted = true;
                break;
            }
        }
        if (!quoted) {
            fields.emplace_back(start, static_cast<size_t>(e - start));
            return true;
        }
        // The quick path may have cut some fields before it met the quote, so they are dropped and
        // the whole line is read again.
        fields.clear();
    }
    scratch_.clear();
    bounds_.clear();
    CsvState state = CsvState::StartField;
    // Each line is copied into scratch_ before the next one is read, because next_line invalidates
    // line. state is kept between the calls, so the next line goes on inside the open quote.
    while (csv_feed_line(line, separator_, state, scratch_, bounds_)) {
        // A quoted field that never closes would take the rest of the file into one record.
        if (static_cast<int64_t>(scratch_.size()) > MAX_LOG_LINE_BYTES) throw line_too_long(reader_.path(), first_line_);
        if (!reader_.next_line(line)) {
            // The file ends inside a quoted field: the record is taken as far as it goes.
            scratch_.pop_back();
            bounds_.push_back(scratch_.size());
            record_cut_ = true;
            break;
        }
    }
    // The views are made only now that scratch_ no longer grows; made earlier, they could point
    // into freed memory.
    size_t from = 0;
    for (size_t b : bounds_) {
        fields.emplace_back(scratch_.data() + from, b - from);
        from = b;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

// Steps over a leading '+', which from_chars does not take; false where nothing or another sign
// follows it.
bool skip_plus_sign(const char*& b, const char* e) {
    // Reads *b without a check, so the text must not be empty. "+5" leaves "5", while "+", "+-5"
    // and "++5" are refused; without that test from_chars would accept "+-5" as -5.
    if (*b != '+') return true;
    ++b;
    return b != e && *b != '-' && *b != '+';
}

}  // namespace

bool parse_number(std::string_view text, double& out) {
    if (text.empty()) return false;
    // Tried first on the text as it stands. What it does not take goes through the general path
    // below, which also trims blanks.
    if (detail::parse_plain_decimal(text, out)) return true;
    if (is_blank(text.front()) || is_blank(text.back())) {
        text = trim(text);
        if (text.empty()) return false;
    }
    const char* b = text.data();
    const char* e = b + text.size();
    if (!skip_plus_sign(b, e)) return false;
    double v;
    const auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // from_chars stops at the first character that does not fit, so "12abc" would otherwise pass
    // as 12.
    if (ptr != e) return false;
    // from_chars leaves v unset when the value is out of range, so this branch has to assign it.
    if (ec == std::errc::result_out_of_range) {
        // float() gives 0.0 or infinity where the text lies beyond the range of a double.
        const bool negative = *b == '-';
        bool big = false;
        for (const char* q = b; q < e; ++q) {
            if (*q == 'e' || *q == 'E') {
                big = q + 1 < e && q[1] != '-';
                break;
            }
        }
        v = big ? std::numeric_limits<double>::infinity() : 0.0;
        // Zero keeps its sign as well: "-1e-999" gives -0.0.
        if (negative) v = -v;
    } else if (ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

// Writes no terminating zero; the returned end is the only mark of the length. NaN and infinity
// fail the range test below and go through number_text.
char* write_number_text(char* out, double value) {
    const double a = std::fabs(value);
    // Also true for -0.0, which the comparison cannot tell from 0.0, so the sign bit is read to
    // write "-0.0".
    if (value == 0) {
        if (std::signbit(value)) *out++ = '-';
        *out++ = '0';
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    if (a >= 1e-4 && a < 1e9) {
        // The nearest number of 6 decimals; when it reads back as the value, its digits without
        // trailing zeros are the shortest round-trip text (below 1e9 a double's spacing is finer
        // than 1e-6, so no other number of 6 or fewer decimals reads back as the same value).
        // a * 1e6 lies in [100, 1e15): adding 0.5 is exact there, so truncating rounds to the
        // nearest integer (a tie only arises for a value that is no 6-decimal number, which the
        // check below then refuses whichever way it went).
        const auto m_int = static_cast<uint64_t>(a * 1e6 + 0.5);
        if (static_cast<double>(m_int) / 1e6 == a) {
            auto m = m_int;
            int k = 6;
            // Stops at k == 0 so that zeros before the point stay. For 12.5, m goes from 12500000
            // to 125 with k = 1; for 100 it stops at 100 with k = 0.
            while (k > 0 && m % 10 == 0) {
                m /= 10;
                --k;
            }
            char digits[24];
            char* d = digits + sizeof digits;
            // The digits come out last first, so they are written backwards from the end of the
            // array. m is below 10^16 here, so 24 characters are plenty.
            do {
                *--d = static_cast<char>('0' + m % 10);
                m /= 10;
            } while (m);
            const int len = static_cast<int>(digits + sizeof digits - d);
            if (value < 0) *out++ = '-';
            if (k == 0) {
                for (int i = 0; i < len; ++i) *out++ = d[i];
                *out++ = '.';
                *out++ = '0';
            } else if (len > k) {
                // The last k digits go behind the point: "125" with k = 1 becomes "12.5".
                for (int i = 0; i < len - k; ++i) *out++ = d[i];
                *out++ = '.';
                for (int i = len - k; i < len; ++i) *out++ = d[i];
            } else {
                *out++ = '0';
                *out++ = '.';
                // There are no more digits than decimals, so zeros fill the gap: 0.05 has the
                // digit "5" with k = 2 and gets one zero, giving "0.05".
                for (int z = len; z < k; ++z) *out++ = '0';
                for (int i = 0; i < len; ++i) *out++ = d[i];
            }
            return out;
        }
    }
    const std::string text = number_text(value);
    // Copied without a length check, so a text from number_text must fit in the MAX_NUMBER_TEXT
    // characters the caller provides.
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void append_number_text(std::string& out, double value) {
    char buf[MAX_NUMBER_TEXT];
    out.append(buf, static_cast<size_t>(write_number_text(buf, value) - buf));
}

std::optional<double> to_number(std::string_view text) {
    double v;
    if (parse_number(text, v)) return v;
    return std::nullopt;
}

// A value outside the range of int64_t is refused, not clamped, and out is written only on
// success.
bool parse_integer(std::string_view text, int64_t& out) {
    text = trim(text);
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    if (!skip_plus_sign(b, e)) return false;
    int64_t v;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e) return false;
    out = v;
    return true;
}

// The integer test must come first, as parse_number would take "12" too and make it a
// floating-point number. "12" gives an integer, "12.0" a double, and 20 nines, too large for
// int64_t, a double of about 1e20. A text that is no number is stored with its surrounding blanks.
Json to_lowest_info_type(std::string_view text) {
    int64_t i;
    if (parse_integer(text, i)) return Json(i);
    double d;
    if (parse_number(text, d)) return Json(d);
    return Json(std::string(text));
}

}  // namespace velmor
