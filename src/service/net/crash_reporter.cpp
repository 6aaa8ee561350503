/*
 * Turns exceptions and crash descriptions into Sentry events, masks personal data in their texts
 * and posts them to the address given by a DSN file. sentry_init installs one shared client
 * together with a crash hook; a handler copies the client pointer, asks it for a rate-limit slot,
 * builds an event and queues it on a worker thread. Callers get the event id at once, while the
 * outcome of the transfer shows only in the log. A count of pending reports, kept under a mutex,
 * links the queueing side, the worker's replies and flush.
 */
#include "service/net/crash_reporter.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/serial_worker.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/net/address_rules.h"
#include "service/net/blocking_http.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUuid>
#include <condition_variable>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace velmor {

namespace {

constexpr const char* kClientName = "velmor-crash/1.0";
constexpr int kTransferTimeoutMs = 10000;

// typeid names of class types ("St13runtime_error", "N6velmor5ErrorE", "9MyFailure").
std::string demangle(const char* name) {
    // Only names with a class-type prefix reach the demangler, because it would also read plain
    // text as a builtin type ("i" becomes "int"). Readable names such as "RuntimeError" pass
    // through unchanged. An empty name is fine: its first character is the terminator, so name[1]
    // is not read.
    const bool mangled = (name[0] == 'S' && name[1] == 't') || name[0] == 'N' || (name[0] >= '1' && name[0] <= '9');
    if (!mangled) return name;
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : name;
    // The demangler allocates its result with malloc and leaves it to the caller; out already
    // holds a copy, and free accepts null.
    std::free(readable);
    return out;
}

// Decides whether the text before ": " can be a type. A space fails the test, so "cannot open
// file" is not taken for one, while "velmor::Error" and "St13runtime_error" are.
bool is_type_name(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == ':' || c == '<' || c == '>' || c == ',';
        if (!ok) return false;
    }
    return true;
}

std::string utc_timestamp() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::string new_event_id() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// The home folder as a pattern: its parts with any run of either separator before each, not
// followed by more of a name ("/home/al" is not in "/home/alice"; "//home//alice" is).
QRegularExpression home_pattern(const QString& home) {
    QString pattern;
    // Each part is escaped, so a dot in a folder name matches only a dot. "/home/al" becomes the
    // parts "home" and "al", each with a run of separators before it.
    for (const QString& part : home.split(QRegularExpression(QStringLiteral("[/\\\\]+")), Qt::SkipEmptyParts))
        pattern += QStringLiteral("[/\\\\]+") + QRegularExpression::escape(part);
    return QRegularExpression(pattern + QStringLiteral("(?![\\w.-])"), QRegularExpression::UseUnicodePropertiesOption);
}

// The user's name standing as a word: not inside a longer name ("alicea", "alice.bak", "x-alice").
QRegularExpression user_name_pattern(const QString& name) {
    // The lookahead refuses a dot only when a word character follows it, so the name is still
    // found at the end of a sentence ("owned by alice.").
    return QRegularExpression(QStringLiteral("(?<![\\w.-])") + QRegularExpression::escape(name) +
                                  QStringLiteral("(?![\\w-]|\\.\\w)"),
                              QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

std::string report_text(std::string_view text, const QString& home) {
    // An address of a user at any host: an e-mail address, "user@localhost", "ann@her-laptop",
    // "\"ann\"@b.co" (a quoted local part).
    static const QRegularExpression email(QStringLiteral("(?:\"[^\"\\r\\n]*\"|[\\w.%+-]+)@[\\w-]+(?:\\.[\\w-]+)*"));
    // Folders named after the user or the user's number: removable media and the runtime folder.
    static const QRegularExpression user_folder(QStringLiteral("(/(?:run/)?media/|/run/user/)[^/\\s\"']+"));
    QString out = redact_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QString cleaned = QDir::cleanPath(home);
    while (cleaned.endsWith(QLatin1Char('/')) && cleaned.size() > 1) cleaned.chop(1);
    // A home of "/" has no parts, so its pattern would be just the lookahead and would match empty
    // places throughout the text.
    const bool has_home = !cleaned.isEmpty() && cleaned != QLatin1String("/");
    if (has_home) out.replace(home_pattern(cleaned), QStringLiteral("~"));
    out.replace(user_folder, QStringLiteral("\\1***"));
    out.replace(email, QStringLiteral("***@***"));
    if (has_home) {
        const QString user = QFileInfo(cleaned).fileName();
        if (!user.isEmpty()) out.replace(user_name_pattern(user), QStringLiteral("***"));
    }
    if (out.size() > REPORT_TEXT_LIMIT) {
        // Leaves room for the three dots, so the result has at most REPORT_TEXT_LIMIT UTF-16
        // units; in UTF-8 it can take more bytes. When a surrogate pair straddles the cut, the
        // whole pair is dropped and the result is one unit shorter.
        qsizetype cut = REPORT_TEXT_LIMIT - 3;
        if (out.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
        out = out.left(cut) + QStringLiteral("...");
    }
    return out.toStdString();
}

std::string report_text(std::string_view text) { return report_text(text, QDir::homePath()); }

// ---- DSN -------------------------------------------------------------------------------------

SentryDsn SentryDsn::parse(const QString& text) {
    // Builds the error and leaves the throw to the caller. The message holds a fixed reason and
    // not the DSN text, because sentry_init logs it and the DSN contains the key.
    auto invalid = [](const char* reason) { return ValueError(format("Invalid crash-report DSN: {}", reason)); };
    if (text.isEmpty()) throw invalid("empty");
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control) throw invalid("white space or control characters inside");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) throw invalid("not an address");
    SentryDsn dsn;
    dsn.scheme = url.scheme().toLower();
    if (dsn.scheme != QLatin1String("http") && dsn.scheme != QLatin1String("https"))
        throw invalid("the scheme must be http or https");
    dsn.public_key = url.userName(QUrl::FullyDecoded);
    if (dsn.public_key.isEmpty()) throw invalid("no public key");
    dsn.host = url.host(QUrl::FullyDecoded);
    if (dsn.host.isEmpty()) throw invalid("no host");
    dsn.port = url.port(-1);
    if (!is_secure_address(url)) throw invalid("http only to this machine or a .local host; use https");
    // The last segment of the path is the project and what precedes it is a prefix: "/a/b/42/"
    // gives path "/a/b" and project "42", and "/42" gives an empty path and project "42". An
    // address without a path has no slash left and is refused.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) throw invalid("no project id");
    dsn.project_id = path.mid(slash + 1);
    dsn.path = path.left(slash);
    if (dsn.project_id.isEmpty()) throw invalid("no project id");
    // Compares with the ASCII digits, so digits of other scripts are refused as well.
    for (const QChar c : dsn.project_id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) throw invalid("the project id must be a number");
    return dsn;
}

// With path "/a" and project "42" the address ends in "/a/api/42/envelope/". The public key is
// left out of it and travels in auth_header() instead. A port of -1 means the DSN named none, so
// the scheme's default applies.
QUrl SentryDsn::envelope_url() const {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (port != -1) url.setPort(port);
    url.setPath(path + QStringLiteral("/api/") + project_id + QStringLiteral("/envelope/"));
    return url;
}

QByteArray SentryDsn::auth_header() const {
    return QByteArray("Sentry sentry_version=7, sentry_client=") + kClientName + ", sentry_key=" +
           public_key.toUtf8();
}

// ---- Exceptions ------------------------------------------------------------------------------

CrashInfo CrashInfo::from_description(const std::string& description) {
    // Splits at the first colon followed by a space, so the "::" of a qualified name does not
    // count. "St13runtime_error: disk full" gives type "std::runtime_error" and value "disk full";
    // "cannot open file: x" stays whole under the type "Exception".
    const size_t colon = description.find(": ");
    if (colon != std::string::npos && is_type_name(std::string_view(description).substr(0, colon)))
        return {demangle(description.substr(0, colon).c_str()), description.substr(colon + 2)};
    return {"Exception", description};
}

// Rethrows the exception to learn its type. The handler for Error stands first so that its own
// kind() names the type; for other standard exceptions typeid yields the dynamic class, not
// std::exception.
CrashInfo CrashInfo::from_exception(const std::exception_ptr& exception) {
    if (!exception) return {"Exception", "no exception"};
    try {
        std::rethrow_exception(exception);
    } catch (const Error& e) {
        return {e.kind(), e.what()};
    } catch (const std::exception& e) {
        return {demangle(typeid(e).name()), e.what()};
    } catch (...) {
        return {"Exception", "unknown exception"};
    }
}

std::string CrashInfo::text() const { return value.empty() ? type : type + ": " + value; }

// ---- Sender ----------------------------------------------------------------------------------

// A worker thread with its own QNetworkAccessManager; envelopes are posted there so that no
// caller ever waits for the network. The thread starts at the first report.
struct CrashReporter::Sender {
    // The address and the credentials are set by the CrashReporter constructor before the first
    // post. The worker reads them without a lock, so they must not change afterwards.
    QUrl url;
    QByteArray auth;
    // Reports posted and not yet answered (or failed), for flush().
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by mutex. Every post() adds one and must be matched by exactly one done(), or
    // flush() would run into its time-out or report too early.
    int pending = 0;
    QNetworkAccessManager* network = nullptr;  // on the worker, a child of its context
    SerialWorker worker{"CrashReporter"};      // last: its jobs use the members above

    // Gives reports under way up to two seconds, then drops the jobs still queued. The worker is
    // stopped here in the body, while the members its jobs use still exist.
    ~Sender() {
        flush(2000);
        worker.stop(SerialWorker::Pending::Drop);
    }

    void post(QByteArray body) {
        {
            std::lock_guard lock(mutex);
            // Counted before the job is queued: the worker could otherwise finish it first, and a
            // flush() in between would see nothing pending.
            ++pending;
        }
        // A refused job will never run transmit(), so its count is taken back here.
        if (!worker.post([this, body = std::move(body)] { transmit(body); })) done();
    }

    void done() {
        std::lock_guard lock(mutex);
        --pending;
        // Wakes all waiters, since several threads may be in flush() at once.
        idle.notify_all();
    }

    // On the worker.
    void transmit(const QByteArray& body) {
        // Created at the first transfer and on the worker, because a QNetworkAccessManager must be
        // used on the thread it belongs to.
        if (!network) network = new QNetworkAccessManager(worker.context());
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-sentry-envelope"));
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kClientName));
        request.setRawHeader("X-Sentry-Auth", auth);
        // A silent server still leads to finished, and so to done(), once this time-out aborts the
        // transfer.
        request.setTransferTimeout(kTransferTimeoutMs);
        // Redirects are not followed, so the key goes to the DSN's host only; a 3xx answer is
        // logged below as refused.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network->post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, network, [this, reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Status 0 means that no HTTP answer came. Qt also sets an error for statuses such as
            // 403, so only errors of the transfer itself count here and the others fall to the
            // status check.
            if (status == 0 || is_transfer_error(reply->error()))
                log_warning("CrashHandler: crash report not delivered: {}", reply->errorString().toStdString());
            else if (status < 200 || status > 299)
                log_warning("CrashHandler: crash report refused with HTTP status {}", status);
            // The reply is still emitting its signal, so it is deleted later from the event loop.
            reply->deleteLater();
            done();
        });
    }

    // Returns true when nothing is pending, false when the time runs out; a negative time-out only
    // checks. Must not be called on the worker, which would then wait for replies that only it can
    // process.
    bool flush(int timeout_ms) {
        std::unique_lock lock(mutex);
        return idle.wait_for(lock, std::chrono::milliseconds(std::max(0, timeout_ms)), [this] { return pending == 0; });
    }
};

// ---- Reporter --------------------------------------------------------------------------------

CrashReporter::CrashReporter(SentryDsn dsn, std::string release)
    : dsn_(std::move(dsn)),
      release_(std::move(release)),
      last_report_time_(Clock::instance().now()),
      sender_(std::make_unique<Sender>()) {
    sender_->url = dsn_.envelope_url();
    sender_->auth = dsn_.auth_header();
}

// Defined here, where Sender is a complete type, as the unique_ptr needs for deleting it.
CrashReporter::~CrashReporter() = default;

// The test and the update share one lock, so two threads failing together cannot both get the
// slot. A refused call leaves the time as it was and does not prolong the wait; a slot once taken
// is not given back if delivery fails.
bool CrashReporter::take_report_slot() {
    std::lock_guard lock(rate_mutex_);
    const double now = Clock::instance().now();
    if (now - last_report_time_ > RATE_LIMIT_DELAY) {
        last_report_time_ = now;
        return true;
    }
    return false;
}

Json CrashReporter::exception_event(const std::string& event_id, const CrashInfo& info) const {
    Json event{{"event_id", event_id},
               {"timestamp", utc_timestamp()},
               {"platform", "native"},
               {"level", "error"},
               {"release", release_},
               {"sdk", Json{{"name", "velmor.crash"}, {"version", "1.0"}}}};
    // Type and value are masked and shortened separately, each with the full text limit.
    event["exception"] = Json{{"values", Json::array({Json{{"type", report_text(info.type)},
                                                           {"value", report_text(info.value)},
                                                           {"mechanism", Json{{"type", "generic"}, {"handled", false}}}}})}};
    return event;
}

Json CrashReporter::message_event(const std::string& event_id, const std::string& message) const {
    Json event{{"event_id", event_id},
               {"timestamp", utc_timestamp()},
               {"platform", "native"},
               {"level", "error"},
               {"release", release_},
               {"sdk", Json{{"name", "velmor.crash"}, {"version", "1.0"}}}};
    event["message"] = Json{{"formatted", report_text(message)}};
    return event;
}

// Three lines: the envelope header, the item header and the event. The event is serialised first
// because the item header states its length in bytes, without the closing newline: a payload of
// {"a":1} has length 7.
QByteArray CrashReporter::envelope(const Json& event) {
    const QByteArray payload = QByteArray::fromStdString(to_compact_json(event));
    const Json header{{"event_id", event.value("event_id", std::string())}, {"sent_at", utc_timestamp()}};
    const Json item{{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return QByteArray::fromStdString(to_compact_json(header)) + '\n' + QByteArray::fromStdString(to_compact_json(item)) +
           '\n' + payload + '\n';
}

// The id is returned once the envelope is queued, so having one does not mean that the server took
// the report.
std::string CrashReporter::send(const Json& event) {
    sender_->post(envelope(event));
    return event["event_id"].get<std::string>();
}

std::string CrashReporter::send_exception(const CrashInfo& info) { return send(exception_event(new_event_id(), info)); }

std::string CrashReporter::send_message(const std::string& message) { return send(message_event(new_event_id(), message)); }

bool CrashReporter::flush(int timeout_ms) { return sender_->flush(timeout_ms); }

// ---- Module functions ------------------------------------------------------------------------

namespace {

// Guards only the pointer. Users copy it through sentry_client() and work without the lock, and
// their copy keeps the client alive if it is replaced meanwhile.
std::mutex g_client_mutex;
std::shared_ptr<CrashReporter> g_client;

void install(std::shared_ptr<CrashReporter> client) {
    // Declared outside the locked block so that the former client goes only at the end of the
    // function. Its destructor may wait for the network, and under the lock that would hold up
    // every sentry_client() call.
    std::shared_ptr<CrashReporter> old;
    {
        std::lock_guard lock(g_client_mutex);
        old = std::move(g_client);
        g_client = client;
    }
    if (client)
        set_crash_hook([](const std::string& description) { sentry_handle_description(description); });
    else
        set_crash_hook(nullptr);
    // old (if any) finishes its reports in flight as it goes.
}

void report(CrashReporter& client, const CrashInfo& info) {
    if (client.take_report_slot()) {
        const std::string id = client.send_exception(info);
        log_critical("CrashHandler: crash caught: Reference is {}", id);
    } else {
        log_critical("Rate limiting last sentry exception...");
    }
}

}  // namespace

// The first folder holding the file wins, base_dir before config_dir. Relative folders are
// skipped, since they would depend on the working directory. An empty result makes sentry_init
// leave reporting off.
QString find_sentry_config(const QString& base_dir, const QString& config_dir) {
    for (const QString& dir : {base_dir, config_dir}) {
        if (dir.isEmpty() || QDir::isRelativePath(dir)) continue;
        const QFileInfo candidate(QDir(dir).filePath(QLatin1String(SENTRY_CONFIG_FILE)));
        if (candidate.exists()) return candidate.absoluteFilePath();
    }
    return {};
}

// Every failure handled here installs a null client, so a repeated call with a bad file also
// switches off a client installed earlier. A missing file is the plain "off" case and is not
// logged, whereas an unreadable or invalid one is.
bool sentry_init(const std::string& version, const QString& config_path) {
    if (!config_path.isEmpty() && QDir::isRelativePath(config_path)) {
        log_warning("CrashHandler: {} is not read from the working directory; crash reporting is off",
                    config_path.toStdString());
        install(nullptr);
        return false;
    }
    const QFileInfo info(config_path);
    if (config_path.isEmpty() || !info.exists()) {
        install(nullptr);
        return false;
    }
    QFile file(config_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        log_warning("CrashHandler: cannot read {} ({}); crash reporting is off", config_path.toStdString(),
                    info.isDir() ? std::string("a folder") : file.errorString().toStdString());
        install(nullptr);
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    // Removes the line end an editor leaves, which SentryDsn::parse would refuse. White space at
    // the start stays and makes the DSN invalid.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    try {
        install(std::make_shared<CrashReporter>(SentryDsn::parse(text), version));
        return true;
    } catch (const ValueError& e) {
        log_warning("CrashHandler: {} ({}); crash reporting is off", e.what(), config_path.toStdString());
        install(nullptr);
        return false;
    }
}

std::shared_ptr<CrashReporter> sentry_client() {
    std::lock_guard lock(g_client_mutex);
    return g_client;
}

// The result tells whether a client is installed, not whether a report went out: a null exception
// and a rate-limited one also return true.
bool sentry_handle(std::exception_ptr exception) {
    const auto client = sentry_client();
    if (!client) return false;
    if (exception) report(*client, CrashInfo::from_exception(exception));
    return true;
}

bool sentry_handle_description(const std::string& description) {
    const auto client = sentry_client();
    if (!client) return false;
    report(*client, CrashInfo::from_description(description));
    return true;
}

// Sends a message event in place of an exception event, with the cause in its text: prefix
// "Upload" and a std::runtime_error "disk full" give "Upload: std::runtime_error: disk full". It
// draws on the same rate limit as the other handlers.
bool sentry_handle_exception(std::string_view prefix, std::exception_ptr exception) {
    const auto client = sentry_client();
    if (!client) return false;
    if (client->take_report_slot()) {
        const std::string id =
            client->send_message(std::string(prefix) + ": " + CrashInfo::from_exception(exception).text());
        log_critical("CrashHandler: crash caught message: {}; Reference is {}", prefix, id);
    } else {
        log_critical("Rate limiting last sentry exception...");
    }
    return true;
}

bool sentry_flush(int timeout_ms) {
    const auto client = sentry_client();
    // Without a client there is nothing to wait for, which counts as success.
    return !client || client->flush(timeout_ms);
}

void sentry_shutdown(int timeout_ms) {
    std::shared_ptr<CrashReporter> client;
    {
        std::lock_guard lock(g_client_mutex);
        // Moving the pointer out leaves g_client null, so later handlers find no client while the
        // flush runs outside the lock. If this was the last reference, the destructor may wait up
        // to two seconds more after timeout_ms.
        client = std::move(g_client);
    }
    set_crash_hook(nullptr);
    if (client) client->flush(timeout_ms);
}

}  // namespace velmor
