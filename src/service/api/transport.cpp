#include "service/api/transport.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "core/time_limits.h"
#include "service/api/registration.h"
#include "service/api/types/records.h"
#include "service/graphql/graphql_compat_request.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <set>
#include <utility>
#include <vector>

namespace velmor {

// ---------------------------------------------------------------------------------------------
// RequestData and Request

void RequestData::deliver(const std::function<void()>& call) {
    delivered_ = true;
    if (call) guarded(call, "VelmorAPI: callback");
}

Request::Request(std::string url, std::string method, QByteArray body, Headers request_headers)
    : url_(std::move(url)),
      method_(std::move(method)),
      body_(std::move(body)),
      request_headers_(std::move(request_headers)) {}

// ---------------------------------------------------------------------------------------------
// Form encoding

namespace {

void append_escaped(std::string& out, std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == '-' ||
            byte == '~') {
            out.push_back(ch);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
}

void append_field(std::string& out, std::string_view name, const Json& value) {
    // Lists in lists are walked in order with a stack of their own, not by recursion.
    std::vector<std::pair<const Json*, std::size_t>> lists;  // a list and its next element
    const Json* next = &value;
    while (true) {
        if (next->is_array()) {
            lists.emplace_back(next, 0);
        } else if (!next->is_null()) {
            if (!out.empty()) out.push_back('&');
            append_escaped(out, name);
            out.push_back('=');
            append_escaped(out, form_value_text(*next));
        }
        while (!lists.empty() && lists.back().second == lists.back().first->size()) lists.pop_back();
        if (lists.empty()) return;
        next = &(*lists.back().first)[lists.back().second++];
    }
}

}  // namespace

std::string form_value_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get<std::string>();
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: return number_text(value.get<double>());
        case Json::value_t::null: return "None";
        default: return to_compact_json(value);
    }
}

std::string form_encode(const Json& fields) {
    std::string out;
    if (fields.is_object()) {
        for (const auto& [name, value] : fields.items()) append_field(out, name, value);
    } else if (fields.is_array()) {
        for (const auto& pair : fields) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
                throw ValueError(format("Form field is not a [name, value] pair: {}",
                                        log_json_payload(pair)));
            append_field(out, pair[0].get<std::string>(), pair[1]);
        }
    } else if (!fields.is_null()) {
        throw ValueError(format("Form fields must be an object or a list of pairs: {}",
                                log_json_payload(fields)));
    }
    return out;
}

std::string append_query(const std::string& endpoint, const Json& params) {
    const std::string encoded = form_encode(params);
    if (encoded.empty()) return endpoint;
    return endpoint + (endpoint.find('?') != std::string::npos ? "&" : "?") + encoded;
}

Json list_params(std::optional<bool> expand, std::optional<bool> quiet,
                 std::optional<long long> start, std::optional<long long> per_page) {
    Json params = record_params(expand, quiet);
    if (start) params["start"] = *start;
    if (per_page) params["per_page"] = std::min(*per_page, MAX_PER_PAGE);
    return params;
}

Json record_params(std::optional<bool> expand, std::optional<bool> quiet) {
    Json params = Json::object();
    if (expand) params["expand"] = *expand;
    if (quiet) params["quiet"] = *quiet;
    return params;
}

// ---------------------------------------------------------------------------------------------
// The asynchronous transport on the GUI thread

namespace {

// Answers from this size on are parsed on a pool thread: parsing and copying a few MiB takes
// longer than a frame.
constexpr qsizetype OFF_GUI_PARSE_BYTES = 256 * 1024;

std::atomic<int> g_transfer_timeout_ms{scaled_limit_ms(TRANSFER_TIMEOUT_MS)};

struct Exchange {
    RequestPtr request;
    RequestHandlers handlers;
    RequestDataPtr data;
    bool too_large = false;  // the answer passed MAX_REST_BODY_BYTES and was aborted
    int redirects_followed = 0;
    Json refusal;  // the error of a request refused before sending, on its way to the handlers
};

// How a request that the application's quit cut short ends.
Json quit_error() {
    return {{"error", "The application quit before the answer came"},
            {"code", int(QNetworkReply::OperationCanceledError)},
            {"kind", http_error_name(HttpError::Other)}};
}

Json error_object(QNetworkReply::NetworkError code, const QString& text, int timeout_ms) {
    Json error = Json::object();
    HttpError kind = HttpError::Other;
    switch (code) {
        case QNetworkReply::OperationCanceledError:  // only the transfer time-out aborts
        case QNetworkReply::TimeoutError: kind = HttpError::Timeout; break;
        case QNetworkReply::ConnectionRefusedError: kind = HttpError::ConnectionRefused; break;
        case QNetworkReply::HostNotFoundError: kind = HttpError::HostNotFound; break;
        case QNetworkReply::SslHandshakeFailedError: kind = HttpError::Tls; break;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError: kind = HttpError::InvalidUrl; break;
        default: break;
    }
    error["error"] = kind == HttpError::Timeout
                         ? format("Request timed out after {} ms", timeout_ms)
                         : text.toStdString();
    error["code"] = int(code);
    error["kind"] = http_error_name(kind);
    return error;
}

Json decode_body(const QByteArray& body, const std::string& media_type) {
    const std::string text = QString::fromUtf8(body).toStdString();
    if (media_type == "application/json" && !body.isEmpty()) {
        try {
            return parse_json(text);
        } catch (const std::exception&) {
            // An answer that claims JSON but does not parse reaches the handlers as its text.
        }
    }
    return text;
}

class Transport : public QObject {
public:
    explicit Transport(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
        // The application quits: every request in flight ends now, with its one final callback,
        // while the screens that asked are still there.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { end_all(true); });
    }

    ~Transport() override { end_all(false); }

    // The transport of the application's thread; call on that thread only.
    static Transport* instance() {
        if (!current()) {
            current() = new Transport(QCoreApplication::instance());
            // The application object goes without a quit (a test's end): the requests still in
            // flight end without callbacks, since whoever asked may be gone already.
            static const bool routine_added = [] {
                qAddPostRoutine([] {
                    if (current()) current()->end_all(false);
                });
                return true;
            }();
            (void)routine_added;
        }
        return current();
    }
    // The transport if one was made, else null.
    static QPointer<Transport>& current() {
        static QPointer<Transport> transport;
        return transport;
    }

    std::size_t in_flight() const { return replies_.size() + refused_.size() + parsing_.size(); }

    void start(const std::shared_ptr<Exchange>& exchange) {
        const Request& request = *exchange->request;
        const int timeout_ms = transfer_timeout_ms();
        const QUrl url(QString::fromStdString(request.url()));
        if (const auto refusal = refusal_of(request, url)) {
            log_warning("VelmorAPI: {} not sent: {}", request.method(), refusal->text);
            exchange->refusal = {{"error", refusal->text}, {"code", 0}, {"kind", http_error_name(refusal->kind)}};
            // Like any other failure, after make_request has returned (or at the quit, if that
            // comes first).
            refused_.insert(exchange);
            post_to_gui(this, [this, exchange] {
                if (refused_.erase(exchange)) end_without_answer(*exchange, exchange->refusal);
            });
            return;
        }
        QNetworkRequest net_request(url);
        net_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
        net_request.setTransferTimeout(timeout_ms);
        if (net_request.url().scheme() == QLatin1String("https"))
            net_request.setSslConfiguration(ssl_context());
        set_request_headers(net_request, request.request_headers());

        QNetworkReply* reply = nam_->sendCustomRequest(
            net_request, QByteArray::fromStdString(request.method()), request.body());
        replies_.insert(reply);
        limit_answer_size(reply, MAX_REST_BODY_BYTES, [exchange] { exchange->too_large = true; });
        if (exchange->handlers.on_progress) {
            connect(reply, &QNetworkReply::downloadProgress, this,
                    [exchange](qint64 current, qint64 total) {
                        if (exchange->request->is_finished()) return;
                        guarded(
                            [&] {
                                exchange->handlers.on_progress(*exchange->request, current, total,
                                                               *exchange->data);
                            },
                            "VelmorAPI: progress handler");
                    });
        }
        connect(reply, &QNetworkReply::finished, this, [this, exchange, reply, timeout_ms] {
            replies_.erase(reply);
            reply->deleteLater();
            finish(exchange, reply, timeout_ms);
        });
    }

private:
    // Ends every request that has not had its outcome: a refused one with its refusal, one whose
    // answer is still being parsed or that is still on the wire as ("error", kind "network"),
    // each when with_callbacks, else silently. Aborting the replies also lets the network layer's
    // thread go; that thread frees a reply's objects only in its own event loop: ended while the
    // application object is being taken apart, it would never get to them.
    void end_all(bool with_callbacks) {
        const auto refused = std::exchange(refused_, {});
        const auto parsing = std::exchange(parsing_, {});
        if (with_callbacks) {
            for (const auto& exchange : refused) end_without_answer(*exchange, exchange->refusal);
            for (const auto& exchange : parsing) {
                Request& request = *exchange->request;
                log_info("VelmorAPI: {} {} ended while its answer was parsed: the application quits",
                         request.method(), request.url());
                request.set_status(0);  // its answer never reaches the handlers
                report_error(*exchange, quit_error());
            }
        }
        if (replies_.empty()) return;
        const std::set<QNetworkReply*> replies = std::exchange(replies_, {});
        quitting_ = true;
        for (QNetworkReply* reply : replies) {
            if (!with_callbacks) reply->disconnect(this);
            reply->abort();  // its finished signal comes at once
        }
        quitting_ = false;
        nam_->clearConnectionCache();
    }

    // A request may go to any secure address; one that carries credentials only to the service.
    static std::optional<AddressRefusal> refusal_of(const Request& request, const QUrl& url) {
        if (header_value(request.request_headers(), "Authorization")) return refuse_credentials_to(url);
        return refuse_request_to(url);
    }

    static void end_without_answer(Exchange& exchange, const Json& error) {
        Request& request = *exchange.request;
        if (request.is_finished()) return;
        request.set_finished();
        report_error(exchange, error);
    }

    static void report_error(Exchange& exchange, const Json& error) {
        Request& request = *exchange.request;
        request.set_result(error);
        if (exchange.handlers.on_error)
            guarded([&] { exchange.handlers.on_error(request, error, *exchange.data); }, "VelmorAPI: error handler");
    }

    void finish(const std::shared_ptr<Exchange>& exchange_ptr, QNetworkReply* reply, int timeout_ms) {
        Exchange& exchange = *exchange_ptr;
        Request& request = *exchange.request;
        if (request.is_finished()) return;
        RequestData& data = *exchange.data;
        const RequestHandlers& handlers = exchange.handlers;

        if (quitting_) {
            log_info("VelmorAPI: {} {} ended: the application quits", request.method(), request.url());
            end_without_answer(exchange, quit_error());
            return;
        }
        if (exchange.too_large) {
            Json error = Json::object();
            error["error"] = answer_too_large_text(MAX_REST_BODY_BYTES);
            error["code"] = int(QNetworkReply::OperationCanceledError);
            error["kind"] = http_error_name(HttpError::TooLarge);
            log_warning("VelmorAPI: {} {} answer refused: {}", request.method(), request.url(),
                        error["error"].get<std::string>());
            request.set_result(error);
            if (handlers.on_error)
                guarded([&] { handlers.on_error(request, error, data); }, "VelmorAPI: error handler");
            return;
        }

        const QVariant status_value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray body = reply->readAll();
        // A transfer that broke off (a body cut short, a stall) is no answer, whatever status
        // came first.
        std::optional<std::string> broken;
        if (!status_value.isValid() || status_value.toInt() <= 0)
            broken = reply->errorString().toStdString();
        else
            broken = transfer_broke_off(*reply, body.size());
        if (!broken) broken = answer_not_decoded(*reply);
        if (broken) {
            const QNetworkReply::NetworkError code =
                status_value.toInt() <= 0 || is_transfer_error(reply->error()) ? reply->error()
                                                                               : QNetworkReply::RemoteHostClosedError;
            const Json error = error_object(code, QString::fromStdString(*broken), timeout_ms);
            log_info("VelmorAPI: {} {} got no answer: {}", request.method(), request.url(),
                     error["error"].get<std::string>());
            end_without_answer(exchange, error);
            return;
        }
        request.set_finished();

        const int status = status_value.toInt();
        Headers headers = Json::object();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            headers[name.toStdString()] = QString::fromUtf8(value).toStdString();
        HttpResult media;
        media.headers = headers;
        request.set_status(status);
        std::string media_type = media.media_type();
        if (body.size() < OFF_GUI_PARSE_BYTES) {
            answer(exchange_ptr, status, std::move(headers), decode_answer(body, media_type));
            return;
        }
        // A large answer is checked and parsed on a pool thread, so that the GUI thread keeps
        // drawing; the handlers run on the GUI thread as ever (the request is finished already:
        // only the quit ends it meanwhile, and then its parsed answer is dropped).
        log_info("VelmorAPI: {} {} answer of {} bytes parsed off the GUI thread", request.method(), request.url(),
                  body.size());
        parsing_.insert(exchange_ptr);
        QThreadPool::globalInstance()->start([exchange = exchange_ptr, body, media_type = std::move(media_type), status,
                                              headers = std::move(headers)]() mutable {
            Decoded decoded;
            guarded([&] { decoded = decode_answer(body, media_type); }, "VelmorAPI: answer parser");
            post_to_gui(nullptr, [exchange, status, headers = std::move(headers), decoded = std::move(decoded)]() mutable {
                Transport* transport = Transport::current();
                if (!transport || !transport->parsing_.erase(exchange)) return;  // ended at the quit
                transport->answer(exchange, status, std::move(headers), std::move(decoded));
            });
        });
    }

    struct Decoded {
        Json result;
        bool refused = false;  // nested too deep to be parsed at all
    };

    static Decoded decode_answer(const QByteArray& body, const std::string& media_type) {
        if (media_type == "application/json" &&
            json_depth_exceeds(std::string_view(body.constData(), static_cast<size_t>(body.size()))))
            // Refused before it is parsed: the JSON library would recurse through every level.
            return {Json{{"error", "The answer is refused: " + json_depth_error()}}, true};
        return {decode_body(body, media_type), false};
    }

    // The answer's outcome for the handlers.
    void answer(const std::shared_ptr<Exchange>& shared, int status, Headers headers, Decoded decoded) {
        Exchange& exchange = *shared;
        Request& request = *exchange.request;
        RequestData& data = *exchange.data;
        const RequestHandlers& handlers = exchange.handlers;
        if (decoded.refused) {
            log_warning("VelmorAPI: {} {} answered {}: {}", request.method(), request.url(), status,
                        decoded.result["error"].get<std::string>());
            request.set_response_headers(std::move(headers));
            request.set_result(decoded.result);
            fail(request, decoded.result, data, handlers);
            return;
        }
        const Json& result = decoded.result;
        request.set_response_headers(std::move(headers));
        request.set_result(result);

        if (status >= 100 && status < 300) {
            if (!handlers.on_success) {
                // Only a create has no success handler, and a create is answered with a redirect.
                log_warning("VelmorAPI: {} {} answered {} where a redirect was expected",
                            request.method(), request.url(), status);
                fail(request, result, data, handlers);
                return;
            }
            run_or_fail(request, result, data, handlers, handlers.on_success, "success");
        } else if (status >= 300 && status < 400) {
            if (handlers.on_redirect)
                run_or_fail(request, result, data, handlers, handlers.on_redirect, "redirect");
            // No handler took the redirect: the request is not left without an outcome.
            if (!handlers.on_redirect || data.redirect_unhandled) follow_or_fail(shared, result);
        } else {
            fail(request, result, data, handlers);
        }
    }

    // Sends the request again to the answer's Location, as a new request with the same handlers
    // and data, under the rules of any other request (a secure address; credentials only to the
    // service's origin) and never from https down to http. 303, and 301/302 to a POST, become a
    // GET without body. No location, a step down or too many hops end as one failure.
    void follow_or_fail(const std::shared_ptr<Exchange>& exchange, const Json& result) {
        Request& request = *exchange->request;
        RequestData& data = *exchange->data;
        data.redirect_unhandled = false;
        const int status = request.status();
        const QUrl from(QString::fromStdString(request.url()));
        const std::optional<std::string> location = header_value(request.response_headers(), "Location");
        const QUrl to = location ? from.resolved(QUrl(QString::fromStdString(*location))) : QUrl();
        std::string refusal;
        if (!location || location->empty() || !to.isValid())
            refusal = "the answer names no location";
        else if (exchange->redirects_followed >= MAX_FOLLOWED_REDIRECTS)
            refusal = format("more than {} redirects", MAX_FOLLOWED_REDIRECTS);
        else if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
            refusal = "a redirect from https to clear text";
        if (!refusal.empty()) {
            log_warning("VelmorAPI: {} {} answered {}, not followed: {}", request.method(), request.url(), status,
                        refusal);
            fail(request, result, data, exchange->handlers);
            return;
        }
        std::string method = request.method();
        QByteArray body = request.body();
        Headers headers = request.request_headers();
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            method = "GET";
            body.clear();
            for (auto it = headers.begin(); it != headers.end();) {
                if (QString::fromStdString(it.key()).compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                    it = headers.erase(it);
                else
                    ++it;
            }
        }
        log_info("VelmorAPI: {} {} answered {}: following it to {}", request.method(), request.url(), status,
                 origin_of(to));
        auto next = std::make_shared<Exchange>();
        next->request = std::make_shared<Request>(to.toString().toStdString(), std::move(method), std::move(body),
                                                  std::move(headers));
        next->handlers = exchange->handlers;
        next->data = exchange->data;
        next->redirects_followed = exchange->redirects_followed + 1;
        start(next);
    }

    static void fail(Request& request, const Json& result, RequestData& data,
                     const RequestHandlers& handlers) {
        if (handlers.on_failure)
            guarded([&] { handlers.on_failure(request, result, data); }, "VelmorAPI: failure handler");
    }

    // Runs a success or redirect handler; when it throws before the caller got its outcome the
    // request ends as a failure with the answer body.
    static void run_or_fail(Request& request, const Json& result, RequestData& data,
                            const RequestHandlers& handlers, const SuccessHandler& handler,
                            const char* which) {
        try {
            handler(request, result, data);
        } catch (...) {
            log_error("VelmorAPI: {} handler of {} {} failed: {}", which, request.method(),
                      request.url(), describe_current_exception());
            if (!data.delivered()) fail(request, result, data, handlers);
        }
    }

    QNetworkAccessManager* nam_;
    std::set<QNetworkReply*> replies_;
    std::set<std::shared_ptr<Exchange>> refused_;  // refused, the handlers not yet told
    std::set<std::shared_ptr<Exchange>> parsing_;  // answered, the answer parsed on a pool thread
    bool quitting_ = false;  // end_all is aborting the replies
};

}  // namespace

void set_transfer_timeout_ms(int ms) { g_transfer_timeout_ms = ms; }

std::size_t requests_in_flight() {
    const QPointer<Transport>& transport = Transport::current();
    return transport ? transport->in_flight() : 0;
}
int transfer_timeout_ms() { return g_transfer_timeout_ms; }

RequestPtr make_request(const std::string& endpoint, const std::string& method,
                        RequestHandlers handlers, const Json& body, const Headers& header,
                        RequestDataPtr data, const Json& params) {
    if (use_graphql_backend())
        return make_graphql_request(endpoint, method, std::move(handlers), body, header,
                                    std::move(data), params);
    const std::string url = append_query(endpoint, params);
    QByteArray encoded_body;
    if (!body.is_null()) encoded_body = QByteArray::fromStdString(form_encode(body));
    return send_request(std::make_shared<Request>(url, method, std::move(encoded_body),
                                                  header.is_object() ? header : Json::object()),
                        std::move(handlers), std::move(data));
}

RequestPtr send_request(RequestPtr request, RequestHandlers handlers, RequestDataPtr data) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw RuntimeError("VelmorAPI: no application object to run requests");

    auto exchange = std::make_shared<Exchange>();
    exchange->request = std::move(request);
    exchange->handlers = std::move(handlers);
    exchange->data = data ? std::move(data) : std::make_shared<RequestData>();

    if (QThread::currentThread() == app->thread()) {
        Transport::instance()->start(exchange);
    } else {
        post_to_gui(app, [exchange] { Transport::instance()->start(exchange); });
    }
    return exchange->request;
}

// ---------------------------------------------------------------------------------------------
// Default adapters and the builders' entry points

void default_success(Request&, const Json& result, RequestData& data) {
    if (data.success_callback) data.deliver([&] { data.success_callback(result, data); });
}

void default_failure(Request&, const Json& result, RequestData& data) {
    if (data.failure_callback) data.deliver([&] { data.failure_callback("failure", result, data); });
}

void default_error(Request&, const Json& error, RequestData& data) {
    if (data.failure_callback) data.deliver([&] { data.failure_callback("error", error, data); });
}

void default_redirect(Request& request, const Json&, RequestData& data) {
    if (!data.redirect_callback) {
        data.redirect_unhandled = true;  // the transport follows it or fails the request
        return;
    }
    // The create's redirect handler delivers to the caller itself (and may fail first).
    if (data.create_redirect_callback) {
        data.redirect_callback(request, request.response_headers(), data);
        return;
    }
    data.deliver([&] { data.redirect_callback(request, request.response_headers(), data); });
}

void default_progress(Request&, qint64 current, qint64 total, RequestData& data) {
    if (data.progress_callback) data.progress_callback(current, total, data);
}

RequestPtr make_request_custom_success(const std::string& endpoint, SuccessHandler success_handler,
                                       RequestOptions options) {
    RequestDataPtr data = options.data ? options.data : std::make_shared<RequestData>();
    data->success_callback = std::move(options.success_callback);
    data->failure_callback = std::move(options.failure_callback);
    data->progress_callback = std::move(options.progress_callback);
    data->redirect_callback = std::move(options.redirect_callback);

    RequestHandlers handlers;
    handlers.on_success = std::move(success_handler);
    handlers.on_failure = default_failure;
    handlers.on_error = default_error;
    handlers.on_redirect = default_redirect;
    handlers.on_progress = default_progress;
    return make_request(endpoint, options.method, std::move(handlers), options.body,
                        options.header, std::move(data), options.params);
}

RequestPtr make_request_default(const std::string& endpoint, RequestOptions options) {
    return make_request_custom_success(endpoint, default_success, std::move(options));
}

RedirectCallback create_redirect_handler(std::string object_type) {
    return [object_type = std::move(object_type)](Request&, const Headers& headers,
                                                  RequestData& data) {
        // Raises when the headers hold no location; the transport then reports a failure.
        const VelmorRedirect redirect = get_redirect_from_json(headers, object_type);
        data.deliver([&] {
            if (data.create_redirect_callback) data.create_redirect_callback(redirect);
        });
    };
}

RequestPtr make_create_request(const std::string& endpoint, const std::string& object_type,
                               const Json& body, const Headers& header,
                               CreateRedirectCallback redirect_callback,
                               FailureCallback failure_callback, ProgressCallback progress_callback,
                               RequestDataPtr data) {
    if (!data) data = std::make_shared<RequestData>();
    data->create_redirect_callback = redirect_callback ? std::move(redirect_callback)
                                                       : CreateRedirectCallback([](const VelmorRedirect&) {});
    RequestOptions options;
    options.method = "POST";
    options.failure_callback = std::move(failure_callback);
    options.redirect_callback = create_redirect_handler(object_type);
    options.progress_callback = std::move(progress_callback);
    options.data = std::move(data);
    options.body = body;
    options.header = header;
    return make_request_custom_success(endpoint, nullptr, std::move(options));
}

}  // namespace velmor
