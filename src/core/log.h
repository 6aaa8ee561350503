#pragma once
// Logging: Qt's logger, one line per record beginning with the class name and a colon
// ("SystemChannels: base dir /opt/velmor"). Every record passes through redact_text() before it
// is printed or kept, and the most recent records stay in a ring buffer for the log view.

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

// Installs the application's message handler (redaction and ring buffer) in front of Qt's
// default one. Safe to call more than once.
void install_log_handler();

// The ring buffer of recent records, oldest first. Thread-safe.
class LogBuffer {
public:
    static LogBuffer& instance();
    void add(LogRecord record);
    std::vector<LogRecord> records() const;
    void clear();
    void set_capacity(size_t capacity);
    size_t capacity() const;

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
