/*
 * Answers a request for a session's video at once with what is known so far, and looks up the rest
 * in the background. The first get_video_data for a session stores an unfinished entry and posts a
 * fetch to the worker, which reads the service's video record and puts the clip in the cache
 * folder unless it is there already. The result is queued back to the source's own thread, where
 * finished stores it and signals that asking again now yields a local path.
 */
#include "dashboard/data/service_video_source.h"

#include "core/fileio.h"
#include "core/json.h"
#include "core/log.h"
#include "core/serial_worker.h"
#include "service/api/builders.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"
#include "service/net/blocking_http.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace velmor::dashboard {

namespace {

// A session id is the service's record id: digits only.
bool is_record_id(const std::string& id) {
    // all_of is true for an empty string, hence the separate test. Digits alone also keep slashes
    // and dots out of the request path built in look_up.
    return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Copied from the source's members before posting, so fetch reads none of them. The closing flag
// is shared, so the destructor can still reach a running fetch.
struct Lookup {
    QUrl record_url;
    Headers headers;
    QString cache_dir;
    std::int64_t max_clip_bytes = 0;
    int timeout_ms = 0;
    std::shared_ptr<std::atomic<bool>> closing;
};

// Blocks, so it runs on the worker. Each failure gives an empty url, which finished treats as no
// video.
gauges::VideoData fetch(const std::string& session, const Lookup& l) {
    auto aborted = [closing = l.closing] { return closing->load(); };
    // These headers carry the login's token, so the address is checked before they are sent.
    if (const auto refusal = refuse_credentials_to(l.record_url)) {
        log_warning("ServiceVideoSource: the video record of session {} is not asked for: {}", session, refusal->text);
        return {};
    }
    HttpRequestSpec record_spec;
    record_spec.url = l.record_url;
    record_spec.headers = l.headers;
    record_spec.timeout_ms = l.timeout_ms;
    record_spec.abort_requested = aborted;
    const HttpResult record = BlockingHttp::request(record_spec);
    if (!record.answered() || record.status != 200) {
        // A 404 just means the session has no video, and an abort comes from closing; neither is
        // worth a warning.
        if (record.status != 404 && !aborted())
            log_warning("ServiceVideoSource: no video record for session {}: {}", session,
                        record.answered() ? "status " + std::to_string(record.status) : record.error_text);
        return {};
    }
    Json body;
    try {
        body = parse_json(record.body.toStdString());
    } catch (const std::exception&) {
        // Null fails the is_object test below, so unreadable JSON and a wrong shape end the same
        // way.
        body = nullptr;
    }
    if (!body.is_object() || !body.contains("url") || !body["url"].is_string()) {
        log_warning("ServiceVideoSource: the video record of session {} is malformed", session);
        return {};
    }
    const std::string address = body["url"].get<std::string>();
    if (address.empty()) return {};
    gauges::VideoData data;
    if (body.contains("time_offset") && body["time_offset"].is_number()) data.time_offset = body["time_offset"].get<double>();

    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl clip_url(QString::fromStdString(address), QUrl::StrictMode);
    if (clip_url.isRelative() || !clip_url.isValid()) {
        log_warning("ServiceVideoSource: the video of session {} has no usable address", session);
        return {};
    }
    if (const auto refusal = refuse_request_to(clip_url)) {
        log_warning("ServiceVideoSource: the video of session {} is refused: {}", session, refusal->text);
        return {};
    }
    // The name depends on the whole address, so a changed address is downloaded anew.
    const QByteArray hash =
        QCryptographicHash::hash(clip_url.toEncoded(), QCryptographicHash::Sha256).toHex().left(32);
    const QString path = QDir(l.cache_dir).absoluteFilePath(QString::fromLatin1(hash) + QStringLiteral(".mp4"));
    // size() is 0 for a missing file too, so one test covers both missing and empty.
    if (QFileInfo(path).size() > 0) {
        data.url = path.toStdString();
        return data;
    }
    // No headers are set here: the login's token stays out of the clip request.
    HttpRequestSpec clip_spec;
    clip_spec.url = clip_url;
    clip_spec.timeout_ms = l.timeout_ms;
    clip_spec.abort_requested = aborted;
    clip_spec.max_answer_bytes = l.max_clip_bytes;
    const HttpResult clip = BlockingHttp::request(clip_spec);
    if (!clip.answered() || clip.status != 200 || clip.body.isEmpty()) {
        if (!aborted())
            log_warning("ServiceVideoSource: the video of session {} could not be fetched: {}", session,
                        clip.answered() ? "status " + std::to_string(clip.status) : clip.error_text);
        return {};
    }
    try {
        // The size test above takes a non-empty file for a complete clip, so a partial one must
        // not appear under this name.
        write_file_atomic(path, clip.body);
    } catch (const std::exception& e) {
        log_warning("ServiceVideoSource: the video of session {} could not be kept: {}", session, e.what());
        return {};
    }
    // Every run of a service at another address names its clips anew: keep the newest few.
    const QFileInfoList kept = QDir(l.cache_dir).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
    // The list is sorted newest first: with a limit of 3 and five clips, indexes 3 and 4 go. The
    // clip just written is spared wherever it sorts.
    for (qsizetype i = MAX_CACHED_VIDEO_CLIPS; i < kept.size(); ++i)
        if (kept[i].absoluteFilePath() != path) QFile::remove(kept[i].absoluteFilePath());
    data.url = path.toStdString();
    return data;
}

}  // namespace

ServiceVideoSource::ServiceVideoSource(QString cache_dir, QObject* parent)
    : VideoDataSource(parent), cache_dir_(std::move(cache_dir)), worker_(std::make_unique<SerialWorker>("VideoSource")) {
    if (!QDir().mkpath(cache_dir_)) log_warning("ServiceVideoSource: could not create the cache folder {}", cache_dir_.toStdString());
}

ServiceVideoSource::~ServiceVideoSource() {
    // Set before stopping, because a running request polls this flag to give up early.
    closing_->store(true);
    worker_->stop(SerialWorker::Pending::Drop);
}

void ServiceVideoSource::set_token(TokenHolderPtr token) {
    if (token == token_) return;
    token_ = std::move(token);
    // Failed lookups are forgotten too, so each session is looked up afresh under the new token.
    entries_.clear();
}

gauges::VideoData ServiceVideoSource::get_video_data(const std::string& session_id, const std::string& cam_id,
                                                     double video_widget_width) {
    (void)video_widget_width;
    if (cam_id != "0" || !is_record_id(session_id)) return {};
    const auto it = entries_.find(session_id);
    // An unfinished entry answers empty without starting a second lookup; a finished failure also
    // stays, and is not retried.
    if (it != entries_.end()) return it->second.done ? it->second.data : gauges::VideoData{};
    // Must precede look_up, which may call finished directly; stored afterwards, this would turn a
    // finished entry back into a pending one.
    entries_[session_id] = Entry{};
    look_up(session_id);
    return {};
}

void ServiceVideoSource::look_up(const std::string& session_id) {
    Lookup l;
    l.cache_dir = cache_dir_;
    l.max_clip_bytes = max_clip_bytes_;
    l.timeout_ms = timeout_ms_;
    l.closing = closing_;
    try {
        if (!token_ || use_graphql_backend()) {
            finished(session_id, {});
            return;
        }
        l.record_url = QUrl(QString::fromStdString(service_url(path_with_ids("/api/v1/eventdevices/{}/video", {Json(session_id)}))));
        l.headers = token_headers(token_);
    } catch (const std::exception& e) {
        log_warning("ServiceVideoSource: the video record of session {} is not asked for: {}", session_id, e.what());
        // Without this the entry would stay pending and block later lookups.
        finished(session_id, {});
        return;
    }
    QPointer<ServiceVideoSource> self(this);
    const TokenHolderPtr token = token_;
    worker_->post([self, token, session_id, l] {
        const gauges::VideoData data = fetch(session_id, l);
        if (l.closing->load()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, session_id, data] {
                // An answer fetched under an earlier token is dropped, so it cannot fill the
                // entries of the new one.
                if (self && self->token_ == token) self->finished(session_id, data);
            },
            Qt::QueuedConnection);
    });
}

void ServiceVideoSource::finished(const std::string& session_id, const gauges::VideoData& data) {
    Entry& entry = entries_[session_id];
    entry.done = true;
    entry.data = data;
    // Emitted after the entry is stored, so a directly connected slot that asks again gets the
    // path. Failures give no signal.
    if (!data.url.empty()) emit video_data_changed(QString::fromStdString(session_id));
}

}  // namespace velmor::dashboard
