#include "core/log.h"

#include <QRegularExpression>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace velmor {

struct LogBuffer::Impl {
    mutable std::mutex mutex;
    std::deque<LogRecord> records;
    size_t capacity = 2000;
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
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.records.push_back(std::move(record));
    while (s.records.size() > s.capacity) s.records.pop_front();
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
}

void LogBuffer::set_capacity(size_t capacity) {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    s.capacity = std::max<size_t>(1, capacity);
    while (s.records.size() > s.capacity) s.records.pop_front();
}

size_t LogBuffer::capacity() const {
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    return s.capacity;
}

namespace {

const char* const kSecretWords = "password|passwd|secret|token|authorization|api_?key|stream_?key|credential";

const QRegularExpression& key_value_pattern() {
    static const QRegularExpression re(
        QStringLiteral("([\"']?[\\w-]*(?:%1)[\\w-]*[\"']?\\s*[:=]\\s*)(\"[^\"]*\"|'[^']*'|[^\\s&,;}\\)\\]]+)")
            .arg(QLatin1String(kSecretWords)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& scheme_pattern() {
    static const QRegularExpression re(QStringLiteral("\\b(Bearer|JWT|Basic)\\s+[A-Za-z0-9._~+/=-]+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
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
    const QString clean = redact_text(message);
    LogBuffer::instance().add({QDateTime::currentDateTimeUtc(), level_of(type), clean.toStdString()});
    if (g_previous) g_previous(type, context, clean);
}

}  // namespace

bool is_secret_key(std::string_view key) {
    static const QRegularExpression re(QStringLiteral("(?:%1)").arg(QLatin1String(kSecretWords)),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).hasMatch();
}

QString redact_text(const QString& text) {
    QString out = text;
    out.replace(scheme_pattern(), QStringLiteral("\\1 ***"));
    out.replace(key_value_pattern(), QStringLiteral("\\1***"));
    return out;
}

std::string redact_text(std::string_view text) {
    return redact_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

Json redact_json(const Json& data) {
    if (data.is_object()) {
        Json out = Json::object();
        for (auto it = data.begin(); it != data.end(); ++it) {
            out[it.key()] = is_secret_key(it.key()) ? Json("***") : redact_json(it.value());
        }
        return out;
    }
    if (data.is_array()) {
        Json out = Json::array();
        for (const auto& item : data) out.push_back(redact_json(item));
        return out;
    }
    return data;
}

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
