#pragma once
// Crash reporting: exceptions that nobody handled go to a crash-report service that speaks the
// Sentry protocol, when "sentry.cfg" in the base folder or the configuration folder names the
// service's DSN (never one in the working directory, which whoever starts the program chooses).
//
// Our own small client: the DSN is parsed here, each report is one envelope POSTed over
// QtNetwork from the reporter's sender thread (a SerialWorker named "CrashReporter"; the caller
// never waits for the network), and at most one report goes out per RATE_LIMIT_DELAY. A report
// carries the exception's type and message (made fit by report_text(): secrets masked, the home
// folder written "~", e-mail addresses masked, the length capped), the release and a timestamp:
// never request data, local values, user or host identity, log breadcrumbs or the DSN's secret
// part. The service's address obeys the rule of every connection (is_secure_address).
//
// Start-up calls sentry_init(version); it installs the reporter as the crash hook of guarded()
// (core/threading.h), so every exception caught there is reported too. Before the process ends
// the application calls sentry_shutdown(), which lets reports in flight go out.

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Seconds that must pass (strictly more) between two reports.
inline constexpr double RATE_LIMIT_DELAY = 1.0;

// The most characters of a text a report carries; a longer one is cut and ends in "...".
inline constexpr qsizetype REPORT_TEXT_LIMIT = 1000;

// A text as a report may carry it: secrets masked (redact_text), the home folder (with either
// separator, each one or repeated) written "~", the user's name (the home folder's last part)
// written "***" wherever it stands as a word, every e-mail address (a quoted local part too)
// written "***@***", at most REPORT_TEXT_LIMIT characters. An empty home or "/" is left alone.
std::string report_text(std::string_view text, const QString& home);
// The same with the user's home folder.
std::string report_text(std::string_view text);

// The address of a crash-report service:
// "<scheme>://<public key>[:<secret key>]@<host>[:<port>][/<path>]/<project id>".
struct SentryDsn {
    QString scheme;      // "http" or "https"
    QString public_key;
    QString host;
    int port = -1;       // -1: the scheme's default
    QString path;        // "" or "/prefix", without a trailing slash
    QString project_id;  // decimal digits

    // Raises ValueError "Invalid crash-report DSN: <reason>"; the reason never repeats the text.
    // An http address is valid only to this machine or a .local host (is_secure_address).
    static SentryDsn parse(const QString& text);
    // "<scheme>://<host>[:<port>]<path>/api/<project id>/envelope/"
    QUrl envelope_url() const;
    // "Sentry sentry_version=7, sentry_client=velmor-crash/1.0, sentry_key=<public key>"; the
    // deprecated secret key of old DSNs is never sent.
    QByteArray auth_header() const;
};

// The exception a report describes.
struct CrashInfo {
    std::string type;   // "ValueError", "std::runtime_error", ...
    std::string value;  // the exception's message

    // From guarded()'s one-line description ("<type>: <text>"; mangled type names demangled).
    static CrashInfo from_description(const std::string& description);
    // From an exception (velmor::Error gives its kind; others their demangled type).
    static CrashInfo from_exception(const std::exception_ptr& exception);
    // "<type>: <value>"
    std::string text() const;
};

class CrashReporter {
public:
    // The rate limit counts from construction: nothing is sent in the first RATE_LIMIT_DELAY.
    CrashReporter(SentryDsn dsn, std::string release);
    // Lets reports in flight finish (at most 2 s), then stops the sender thread.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // The rate limit: true (and the time noted) when more than RATE_LIMIT_DELAY passed since the
    // last report (Clock::instance().now()). Thread-safe.
    bool take_report_slot();

    // Queue one report and return its identifier (32 hex digits) at once; no rate limit here.
    std::string send_exception(const CrashInfo& info);
    std::string send_message(const std::string& message);

    // The event of a report, as sent (the texts pass through report_text()).
    Json exception_event(const std::string& event_id, const CrashInfo& info) const;
    Json message_event(const std::string& event_id, const std::string& message) const;
    // The envelope of one event: envelope header, item header and payload, one line each.
    static QByteArray envelope(const Json& event);

    // Waits until every queued report was answered or failed, at most timeout_ms. True when
    // nothing is left in flight.
    bool flush(int timeout_ms = 2000);

    const SentryDsn& dsn() const { return dsn_; }
    const std::string& release() const { return release_; }

private:
    std::string send(const Json& event);

    SentryDsn dsn_;
    std::string release_;
    std::mutex rate_mutex_;
    double last_report_time_;
    struct Sender;
    std::unique_ptr<Sender> sender_;
};

// The configuration file's name.
inline constexpr const char* SENTRY_CONFIG_FILE = "sentry.cfg";

// The "sentry.cfg" that start-up reads: the one in base_dir (the deployment's), else the one in
// config_dir (the user's configuration folder); "" when neither folder holds one. A folder left
// empty is not searched, so the working directory never is.
QString find_sentry_config(const QString& base_dir, const QString& config_dir);

// Reads the DSN from config_path (its whole content, trailing white space removed) and installs
// a reporter with the release tag version as the crash hook of guarded(). Without the file
// (config_path empty or absent) reporting is off and exceptions are only logged; a relative
// path (the working directory), an unreadable file or an invalid DSN logs a warning (never the
// DSN) and leaves reporting off. A second call replaces the first. Returns whether reporting is
// on.
bool sentry_init(const std::string& version, const QString& config_path);

// Reports one exception, rate-limited: the given one, or by default the exception being
// handled (call inside a catch block). Logs critically "CrashHandler: crash caught: Reference
// is <id>" when sent, "Rate limiting last sentry exception..." when not. Returns true when
// reporting is configured, whether or not this report was sent.
bool sentry_handle(std::exception_ptr exception = std::current_exception());
// The same for guarded()'s one-line description of an exception (the crash hook).
bool sentry_handle_description(const std::string& description);
// The same rate-limited path for a message "<prefix>: <type>: <text>"; a sent message is
// logged as "CrashHandler: crash caught message: <prefix>; Reference is <id>".
bool sentry_handle_exception(std::string_view prefix, std::exception_ptr exception);

// Waits for reports in flight (at most timeout_ms); true when none is left or reporting is off.
bool sentry_flush(int timeout_ms = 2000);
// Flushes, removes the crash hook and the reporter. Call before the application object goes.
void sentry_shutdown(int timeout_ms = 2000);
// The installed reporter, or null when reporting is off.
std::shared_ptr<CrashReporter> sentry_client();

}  // namespace velmor
