#pragma once
// Byte-level reading of text logs, shared by every log reader.
//
// Readers work on the file's bytes and never build a QString per cell: both encodings a log
// may use (UTF-8, then cp1252) agree with ASCII on every byte below 0x80, and in UTF-8 a
// multi-byte character never contains such a byte. So line breaks, separators, quotes and
// numbers are found and parsed on the raw bytes, and only the few texts a reader keeps
// (channel names, units, header values) are decoded, with TextFileReader::decode().
//
// How a reader uses these helpers:
//   TextFileReader in = open_text_file(path);           // detects the encoding, counts lines
//   ProgressSteps progress(progress_callback, in.line_count());
//   std::string_view line;
//   while (in.next_line(line)) { ... in.line_number() ... split_fields(line, ',', fields); ... }
//   or, with CSV quoting (records may span lines):
//   CsvRecordReader csv(in, ',');
//   while (csv.next(fields)) { ... parse_number(fields[i], value) ... }
// Errors name the file and the line: use TextFileReader::where() in messages.

#include "core/json.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFile;

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Encodings

enum class TextEncoding { Utf8, Cp1252 };

// "utf-8" or "cp1252".
std::string_view encoding_name(TextEncoding encoding);
// The encoding of a name ("utf-8", "utf8", "cp1252", "windows-1252", any case); nullopt else.
std::optional<TextEncoding> encoding_from_name(std::string_view name);

// Strict incremental UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF),
// fed in chunks of any size; a sequence may be split between chunks.
class Utf8Validator {
public:
    // False once an invalid byte has been seen (and from then on).
    bool feed(std::string_view bytes);
    // True when everything fed was valid and no sequence is left open.
    bool finish() const { return ok_ && need_ == 0; }
    // Offset (counted over all chunks fed) of the first byte of the first invalid sequence, or
    // -1 while everything is valid. After finish() fails on an open sequence, its start.
    int64_t error_offset() const;

private:
    bool ok_ = true;
    int need_ = 0;                // continuation bytes still expected
    unsigned char lo_ = 0x80;     // allowed range of the next continuation byte
    unsigned char hi_ = 0xBF;
    int64_t fed_ = 0;             // bytes fed before the current chunk
    int64_t seq_start_ = -1;      // offset of the open sequence's lead byte
    int64_t error_at_ = -1;
};

// The offset of the first byte that cp1252 does not define (0x81, 0x8D, 0x8F, 0x90, 0x9D), or
// -1 when every byte decodes.
int64_t cp1252_error_offset(std::string_view bytes);

// The bytes as UTF-8 text. Utf8: the bytes unchanged (callers pass validated text); Cp1252:
// each byte mapped to its character (an undefined byte becomes U+FFFD).
std::string decode_to_utf8(std::string_view bytes, TextEncoding encoding);
QString decode_to_qstring(std::string_view bytes, TextEncoding encoding);

// ---------------------------------------------------------------------------------------------
// Reading a text file line by line, on bytes

// What one pass over a file tells: its encoding, size and line count.
struct TextFileScan {
    TextEncoding encoding = TextEncoding::Utf8;
    // Offset of the first byte the chosen encoding cannot decode, -1 when the file decodes.
    // Only set when no candidate decoded the whole file (the last candidate is then chosen).
    int64_t error_offset = -1;
    int64_t size = 0;
    // Lines as universal newlines count them: "\n", "\r\n" and "\r" each end one, and a last
    // line without a break counts too.
    int64_t lines = 0;
};

// Reads the whole file once in chunks of 65536 bytes: decodes it strictly with each candidate
// in order until one succeeds (none: the last candidate, with error_offset set) and counts its
// lines. IOError "Cannot open {path}: {reason}" when the file cannot be read.
TextFileScan scan_text_file(const QString& path, const std::vector<TextEncoding>& encodings);

// Sequential line reader over a file's bytes with universal newlines ("\n", "\r\n" and "\r"
// all end a line and are not part of it). Lines are views into an internal buffer, valid until
// the next call of next_line, seek or rewind. Reads in chunks: a file of any size is never held
// in memory whole. A line longer than the buffer grows it.
class TextFileReader {
public:
    // Opens the file; IOError "Cannot open {path}: {reason}" on failure. With error_offset >= 0,
    // the line that holds that byte (and every line after it) fails in next_line with
    // ValueError "'{encoding}' codec can't decode byte 0x{xx} in {path} on line {n}", the way a
    // strict decoder fails on reaching it.
    TextFileReader(const QString& path, TextEncoding encoding, int64_t line_count = -1,
                   int64_t error_offset = -1);
    ~TextFileReader();
    TextFileReader(TextFileReader&&) noexcept;
    TextFileReader& operator=(TextFileReader&&) noexcept;

    // The next line without its break; false at the end of the file.
    bool next_line(std::string_view& line);
    // Whether the line last returned ended with a line break (false for a last line without
    // one). An "exactly empty line" is an empty view with a break.
    bool line_had_break() const { return had_break_; }
    // 1-based number of the line last returned (0 before the first).
    int64_t line_number() const { return line_number_; }
    // Byte offset of the start of the next line, for seek().
    int64_t position() const { return file_pos_ - static_cast<int64_t>(end_ - pos_); }
    // Continues reading at a byte offset that position() gave, counting lines from line_number.
    void seek(int64_t position, int64_t line_number);
    void rewind() { seek(0, 0); }

    const QString& path() const { return path_; }
    TextEncoding encoding() const { return encoding_; }
    // Line count of the scan that opened the file (-1 when not known).
    int64_t line_count() const { return line_count_; }
    int64_t size() const;
    // Bytes of this file as UTF-8 text, in the file's encoding.
    std::string decode(std::string_view bytes) const { return decode_to_utf8(bytes, encoding_); }
    // "{path} line {n}" for error texts about the line last returned.
    std::string where() const;

private:
    bool fill();  // moves the unread tail to the front and reads more; false at end of file

    QString path_;
    TextEncoding encoding_;
    int64_t line_count_ = -1;
    int64_t error_offset_ = -1;
    QFile* file_ = nullptr;
    std::string buffer_;
    size_t pos_ = 0;   // next unread byte in buffer_
    size_t end_ = 0;   // end of valid bytes in buffer_
    int64_t file_pos_ = 0;  // file offset of buffer_[end_]
    bool eof_ = false;
    bool had_break_ = false;
    bool pending_cr_ = false;  // a "\r" ended the last line; skip a "\n" that follows
    int64_t line_number_ = 0;
};

// Detects the encoding (scan_text_file) and opens the file in it; logs "Using {enc} to read
// {path}" when that is not the first candidate and "Falling back to {enc} for {path}" when no
// candidate decoded the file.
TextFileReader open_text_file(const QString& path,
                              const std::vector<TextEncoding>& encodings = {TextEncoding::Utf8, TextEncoding::Cp1252});

// ---------------------------------------------------------------------------------------------
// Fields

// Splits at every separator with no quoting rules ("a,,b" gives "a", "", "b"; an empty line
// gives one empty field). Replaces the contents of out; the views point into text.
void split_fields(std::string_view text, char separator, std::vector<std::string_view>& out);

// Splits one text with CSV quoting (a field that begins with a double quote runs to the
// closing quote; "" inside it is one quote; a separator inside it does not split; text after
// the closing quote is kept). Used for texts without line breaks, such as a header cell split
// at "|".
std::vector<std::string> split_csv_text(std::string_view text, char separator);

// CSV records over a TextFileReader with a configurable separator and double-quote quoting as
// above; a quoted field may span lines (the break reads as "\n"). An empty line is a record
// without fields. An open quote at the end of the file ends the last field. Fields are views
// valid until the next call.
// The read note of a log whose file ends in the middle of its last row.
inline constexpr std::string_view LAST_ROW_CUT_NOTE =
    "The file ends in the middle of its last row: that row is cut short.";

class CsvRecordReader {
public:
    explicit CsvRecordReader(TextFileReader& reader, char separator = ',');
    bool next(std::vector<std::string_view>& fields);
    // 0-based index of the record last returned.
    int64_t record_index() const { return record_index_; }
    // Line number of the first line of the record last returned.
    int64_t line_number() const { return first_line_; }
    // Whether the file ended inside a quoted field of the record last returned: that record
    // is cut (its last field holds what was left of the file).
    bool record_cut() const { return record_cut_; }
    TextFileReader& reader() { return reader_; }

private:
    TextFileReader& reader_;
    char separator_;
    std::string scratch_;
    std::vector<size_t> bounds_;
    int64_t record_index_ = -1;
    int64_t first_line_ = 0;
    bool record_cut_ = false;
};

// ---------------------------------------------------------------------------------------------
// Numbers

// A floating-point number as float() reads text: surrounding white space, an optional sign,
// digits with an optional point and exponent ("12", "12.0", ".5", "5.", "1e-05"), "inf",
// "infinity" and "nan" in any case. The whole text must be the number. No allocation.
bool parse_number(std::string_view text, double& out);
std::optional<double> to_number(std::string_view text);

// An integer as int() reads text: surrounding white space, an optional sign, decimal digits.
bool parse_integer(std::string_view text, int64_t& out);

// The text as an integer when it reads as one, else as a floating-point number when it reads
// as one, else the text itself (header values of the metadata).
Json to_lowest_info_type(std::string_view text);

// Appends number_text(value) (core/text.h) to out. Values with at most 6 decimals between 1e-4
// and 1e9 in magnitude, the usual log values, are formatted directly (the same text, several
// times faster); every other value goes through number_text.
void append_number_text(std::string& out, double value);
// The same text written at out (room for MAX_NUMBER_TEXT characters); returns its end.
inline constexpr size_t MAX_NUMBER_TEXT = 32;
char* write_number_text(char* out, double value);


// ---------------------------------------------------------------------------------------------
// Progress

// A fraction from 0.0 to 1.0. An empty function reports nothing.
using ConvertProgressCallback = std::function<void(double fraction)>;
// Lap timing's progress: the fraction and the laps finished so far.
using LapProgressCallback = std::function<void(double fraction, int lap_count)>;

// Accepts a value and does nothing.
inline void no_callback(double) {}

// Reports index / total at every index that is a multiple of max(1, total / 100).
class ProgressSteps {
public:
    ProgressSteps(const ConvertProgressCallback& callback, int64_t total)
        : callback_(callback), total_(total), step_(total / 100 > 1 ? total / 100 : 1) {}
    void at(int64_t index) const {
        if (callback_ && index % step_ == 0) callback_(total_ > 0 ? double(index) / double(total_) : 0.0);
    }
    void done() const {
        if (callback_) callback_(1.0);
    }
    int64_t step() const { return step_; }

private:
    const ConvertProgressCallback& callback_;
    int64_t total_;
    int64_t step_;
};

}  // namespace velmor
