#include "core/log.h"

#include <QRegularExpression>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace velmor {

namespace {

// text cut to at most max_bytes bytes at a UTF-8 character boundary.
std::string_view log_utf8_prefix(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A record's text within MAX_LOG_RECORD_BYTES, with a note of the whole record's length (in
// bytes) when it was cut.
std::string log_record_text(std::string text, size_t whole_bytes) {
    if (text.size() <= MAX_LOG_RECORD_BYTES) return text;
    const std::string note = format("... (record of {} bytes cut)", whole_bytes);
    std::string out(log_utf8_prefix(text, MAX_LOG_RECORD_BYTES - note.size()));
    out += note;
    return out;
}

}  // namespace

std::string log_payload(std::string_view text, size_t max_chars) {
    size_t chars = 0;
    size_t cut_at = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (chars == max_chars) cut_at = i;
        ++chars;
    }
    if (cut_at == text.size()) return std::string(text);
    return format("{}... ({} characters)", text.substr(0, cut_at), chars);
}

std::string log_payload(const QString& text, size_t max_chars) {
    // Only the head is converted: a frame of megabytes is not copied for one log line.
    if (text.size() <= static_cast<qsizetype>(max_chars)) return text.toStdString();
    qsizetype head = static_cast<qsizetype>(max_chars);
    if (head > 0 && text[head - 1].isHighSurrogate()) --head;  // never half a character
    return format("{}... ({} characters)", text.left(head), text.size());
}

std::string log_json_payload(const Json& value, size_t max_chars) {
    return log_payload(value.is_string() ? value.get_ref<const std::string&>() : to_compact_json(value), max_chars);
}

struct LogBuffer::Impl {
    mutable std::mutex mutex;
    std::deque<LogRecord> records;
    size_t capacity = 2000;
    size_t max_bytes = MAX_LOG_BUFFER_BYTES;
    size_t bytes = 0;  // text bytes of the records held

    void trim() {
        while (!records.empty() && (records.size() > capacity || bytes > max_bytes)) {
            bytes -= records.front().text.size();
            records.pop_front();
        }
    }
};

LogBuffer& LogBuffer::instance() {
    static LogBuffer buffer;
    return buffer;
}

LogBuffer::Impl& LogBuffer::impl() const {
    static Impl state;
    return state;
}

void LogBuffer::add(LogRecord record) {
    const size_t bytes = record.text.size();
    record.text = log_record_text(std::move(record.text), bytes);
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.bytes += record.text.size();
    s.records.push_back(std::move(record));
    s.trim();
}

std::vector<LogRecord> LogBuffer::records() const {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    return {s.records.begin(), s.records.end()};
}

void LogBuffer::clear() {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.records.clear();
    s.bytes = 0;
}

void LogBuffer::set_capacity(size_t capacity) {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.capacity = std::max<size_t>(1, capacity);
    s.trim();
}

size_t LogBuffer::capacity() const {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    return s.capacity;
}

void LogBuffer::set_max_bytes(size_t max_bytes) {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.max_bytes = max_bytes;
    s.trim();
}

size_t LogBuffer::max_bytes() const {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    return s.max_bytes;
}

namespace {

// Words that make a key secret. The short ones only as a word of their own ("db_pass", "pwd",
// "user[pass]"), so that "passenger" or "compass" stay readable.
const char* const kSecretWords =
    "password|passwd|passphrase|secret|token|authorization|api[_-]?key|stream(?:ing)?_?key|sentry_?key|"
    "credential|cookie|(?<![a-z])(?:pass|pwd|otp)(?![a-z])";

// A key as free text writes it: quoted (also with escaped quotes, as in JSON inside a JSON text),
// form-encoded ("user%5Bpassword%5D", "password%3Dvalue") or with brackets ("user[password]").
// A match starts at the secret word, not at the key's first character: what stands before the
// word is kept as it is either way, and a search that tried every character of a long run of key
// characters for a word further on took seconds for a few thousand of them, and past the
// engine's limits found no match at all, so the text went out unmasked. For the same reason
// the rest of the key is bounded and the quoted values are read in runs.
const QRegularExpression& key_value_pattern() {
    static const QRegularExpression re(
        QStringLiteral("((?:%1)(?:[\\w.\\[\\]-]|%(?!3[ADad])[0-9A-Fa-f]{2}){0,64}"
                       "\\\\?[\"']?\\s*(?:[:=]|%3[ADad])\\s*)"
                       // the value: quoted (escapes skipped), quoted with escaped quotes, or bare
                       "(\"[^\"\\\\]*(?:\\\\.[^\"\\\\]*)*\"|'[^'\\\\]*(?:\\\\.[^'\\\\]*)*'"
                       "|\\\\\"[^\\\\\\n]*(?:\\\\(?!\")[^\\\\\\n]*)*\\\\\"|[^\\s&,;}\\)\\]]+)")
            .arg(QLatin1String(kSecretWords)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The credential after an authorization scheme: everything up to white space, a quote or a
// backslash (tokens may hold any punctuation; "Basic id:secret" its colon).
const QRegularExpression& scheme_pattern() {
    static const QRegularExpression re(QStringLiteral("\\b(Bearer|JWT|Basic)\\s+[^\\s\"'\\\\]+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A cookie header's whole value: its cookies are separated by ";", which ends a bare value.
const QRegularExpression& cookie_header_pattern() {
    static const QRegularExpression re(QStringLiteral("\\b((?:set-)?cookie\\s*:\\s*)[^\\r\\n\"\\\\]+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The user information of an address ("https://public:secret@host/1", a crash-report DSN).
const QRegularExpression& user_info_pattern() {
    static const QRegularExpression re(QStringLiteral("\\b([a-z][a-z0-9+.-]*://)[^\\s/?#@\"'\\\\]+@"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Values nested deeper than this are masked whole instead of walked: a log line needs no more,
// and the walk stays within a bounded stack.
constexpr int kRedactDepthLimit = 64;

Json redact_value(const Json& data, bool mask_texts, int depth) {
    if ((data.is_object() || data.is_array()) && depth >= kRedactDepthLimit) return Json("***");
    if (data.is_object()) {
        Json out = Json::object();
        for (auto it = data.begin(); it != data.end(); ++it)
            out[it.key()] = is_secret_key(it.key()) ? Json("***") : redact_value(it.value(), mask_texts, depth + 1);
        return out;
    }
    if (data.is_array()) {
        Json out = Json::array();
        for (const auto& item : data) out.push_back(redact_value(item, mask_texts, depth + 1));
        return out;
    }
    if (mask_texts && data.is_string()) return redact_text(std::string_view(data.get_ref<const std::string&>()));
    return data;
}

LogLevel level_of(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return LogLevel::Debug;
        case QtInfoMsg: return LogLevel::Info;
        case QtWarningMsg: return LogLevel::Warning;
        case QtCriticalMsg: return LogLevel::Error;
        case QtFatalMsg: return LogLevel::Critical;
    }
    return LogLevel::Info;
}

QtMessageHandler g_previous = nullptr;
std::atomic<bool> g_handler_installed{false};

void handle_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Redacted before the cut, so that the patterns see every secret whole: of a long message
    // only the head is kept, so the patterns read that head and as much again past it (a secret
    // that starts in the kept part is seen whole), never the whole of a frame logged whole,
    // which would hold the logging thread for as long as a minute.
    constexpr qsizetype kRedactedChars = qsizetype(2 * MAX_LOG_RECORD_BYTES);
    std::string clean;
    if (message.size() <= kRedactedChars) {
        clean = redact_text(message).toStdString();
        const size_t bytes = clean.size();
        clean = log_record_text(std::move(clean), bytes);
    } else {
        const size_t whole_bytes = size_t(message.toUtf8().size());
        clean = log_record_text(redact_text(message.left(kRedactedChars)).toStdString(), whole_bytes);
    }
    const QString printed = QString::fromStdString(clean);
    LogBuffer::instance().add({QDateTime::currentDateTimeUtc(), level_of(type), std::move(clean)});
    if (g_previous) g_previous(type, context, printed);
}

}  // namespace

bool is_secret_key(std::string_view key) {
    static const QRegularExpression re(QStringLiteral("(?:%1)").arg(QLatin1String(kSecretWords)),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).hasMatch();
}

QString redact_text(const QString& text) {
    QString out = text;
    out.replace(user_info_pattern(), QStringLiteral("\\1***@"));
    out.replace(scheme_pattern(), QStringLiteral("\\1 ***"));
    out.replace(cookie_header_pattern(), QStringLiteral("\\1***"));
    out.replace(key_value_pattern(), QStringLiteral("\\1***"));
    return out;
}

std::string redact_text(std::string_view text) {
    return redact_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

Json redact_json(const Json& data, bool mask_texts) { return redact_value(data, mask_texts, 0); }

void log_text(LogLevel level, const std::string& text) {
    const QString q = QString::fromStdString(text);
    switch (level) {
        case LogLevel::Debug: qDebug().noquote() << q; break;
        case LogLevel::Info: qInfo().noquote() << q; break;
        case LogLevel::Warning: qWarning().noquote() << q; break;
        case LogLevel::Error:
        case LogLevel::Critical: qCritical().noquote() << q; break;
    }
}

void install_log_handler() {
    if (g_handler_installed.exchange(true)) return;
    g_previous = qInstallMessageHandler(handle_message);
}

}  // namespace velmor
