#pragma once
// Logging: Qt's logger, one line per record beginning with the class name and a colon
// ("SystemChannels: base dir /opt/velmor"). Every record passes through redact_text() before it
// is printed or kept, and the most recent records stay in a ring buffer for the log view.

#include "core/input_limits.h"
#include "core/json.h"
#include "core/text.h"

#include <QtGlobal>
#include <QDateTime>
#include <string>
#include <vector>

namespace velmor {

enum class LogLevel { Debug, Info, Warning, Error, Critical };

struct LogRecord {
    QDateTime time;
    LogLevel level;
    std::string text;
};

void log_text(LogLevel level, const std::string& text);

template <typename... A> void log_debug(std::string_view p, const A&... a) { log_text(LogLevel::Debug, format(p, a...)); }
template <typename... A> void log_info(std::string_view p, const A&... a) { log_text(LogLevel::Info, format(p, a...)); }
template <typename... A> void log_warning(std::string_view p, const A&... a) { log_text(LogLevel::Warning, format(p, a...)); }
template <typename... A> void log_error(std::string_view p, const A&... a) { log_text(LogLevel::Error, format(p, a...)); }
template <typename... A> void log_critical(std::string_view p, const A&... a) { log_text(LogLevel::Critical, format(p, a...)); }

// What a log line shows of a payload from outside (a frame, an answer body, an alert): the text
// as it is up to max_chars characters, else its first max_chars characters (never half a UTF-8
// sequence) followed by "... (<n> bytes)". Every line that carries outside data uses it.
std::string log_payload(std::string_view text, size_t max_chars = MAX_LOGGED_PAYLOAD_CHARS);
std::string log_payload(const QString& text, size_t max_chars = MAX_LOGGED_PAYLOAD_CHARS);
// The same of a JSON value: a text as it is, anything else in its compact form.
std::string log_json_payload(const Json& value, size_t max_chars = MAX_LOGGED_PAYLOAD_CHARS);

// Installs the application's message handler (redaction, records cut to MAX_LOG_RECORD_BYTES,
// the ring buffer) in front of Qt's default one. Safe to call more than once.
void install_log_handler();

// The ring buffer of recent records, oldest first: at most capacity() records (2000 unless set)
// and max_bytes() bytes of record text (MAX_LOG_BUFFER_BYTES unless set); the oldest records go
// first, and a record longer than MAX_LOG_RECORD_BYTES is kept cut. Thread-safe.
class LogBuffer {
public:
    static LogBuffer& instance();
    void add(LogRecord record);
    std::vector<LogRecord> records() const;
    void clear();
    void set_capacity(size_t capacity);
    size_t capacity() const;
    void set_max_bytes(size_t max_bytes);
    size_t max_bytes() const;

private:
    LogBuffer() = default;
    struct Impl;
    Impl& impl() const;
};

// Masks secrets in free text: the values of password (also "pass", "pwd"), token, secret,
// authorization, API, streaming and crash-report keys written as key=value, key: value or
// "key": "value" (the key also form-encoded or with brackets, the quotes also escaped), the
// credential after "Bearer", "JWT" or "Basic", and the user information of an address
// ("https://key:secret@host" becomes "https://***@host").
std::string redact_text(std::string_view text);
QString redact_text(const QString& text);

// A copy of request or answer data with the value of every secret key replaced by "***", and
// with mask_texts every text value passed through redact_text. Objects and lists nested more
// than 64 deep are masked whole. Used wherever request data may reach a log line.
Json redact_json(const Json& data, bool mask_texts = false);

// True for a dictionary key whose value is a secret.
bool is_secret_key(std::string_view key);

}  // namespace velmor
