/*
 * Carries one log file through a slot request, an HTTP PUT of its body and its registration, where
 * the success of each stage starts the next. A shared run object is captured by the callbacks of
 * all stages and holds the arguments, the progress callback and a latch for the final report.
 * Process-wide state admits one run at a time and carries the cancel flag, which the stages poll.
 * Each ending of a started run must reset that state, or later uploads would be refused; finish()
 * does so, apart from a slot request that throws at its start.
 */
#include "service/upload/velmor_uploader.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/serial_worker.h"
#include "core/text.h"
#include "core/threading.h"
#include "core/time_limits.h"
#include "service/api/api.h"
#include "service/api/types/records.h"
#include "service/net/blocking_http.h"

#include <QFileInfo>
#include <QUrl>
#include <mutex>

namespace velmor {

const char* upload_status_text(VelmorUploadStatus status) {
    switch (status) {
    case VelmorUploadStatus::IDLE: return "idle";
    case VelmorUploadStatus::PREPARING: return "preparing";
    case VelmorUploadStatus::EXPORTING: return "exporting";
    case VelmorUploadStatus::SUCCESS: return "success";
    case VelmorUploadStatus::CANCELED: return "canceled";
    case VelmorUploadStatus::FAILURE: return "failure";
    case VelmorUploadStatus::REGISTERING: return "registering";
    case VelmorUploadStatus::UPLOADING: return "uploading";
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is left out.
    return "failure";
}

// ---------------------------------------------------------------------------------------------

UploadProgressFile::UploadProgressFile(const QString& path, std::function<void(int)> progress,
                                       const std::atomic<bool>* do_upload)
    : file_(path), progress_(std::move(progress)), do_upload_(do_upload) {
    if (!file_.open(QIODevice::ReadOnly))
        throw IOError(format("Cannot read {}: {}", path, file_.errorString()));
    // Taken once: the seek limit and the percentages are measured against this size, even if the
    // file changes later.
    size_ = file_.size();
    // Opens the device itself, apart from file_. Unbuffered, because chunk_ is already the read
    // buffer and a second one in QIODevice would copy the data again.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// The end position is a valid target. The held chunk is dropped even for a seek inside it, as
// file_ stands at the chunk's end and not at the reader's position; the empty chunk makes the next
// read load from pos.
bool UploadProgressFile::seek(qint64 pos) {
    if (pos < 0 || pos > size_ || !file_.seek(pos)) return false;
    QIODevice::seek(pos);
    chunk_.clear();
    chunk_pos_ = 0;
    if (pos == 0) last_pct_.reset();
    return true;
}

// Hands out the held chunk piece by piece and loads the next one when it is used up. The
// percentage counts bytes read from disk, not bytes sent: a file of 2.5 MiB reports 40, 80 and
// 100, the last before its final chunk is handed over.
qint64 UploadProgressFile::readData(char* data, qint64 max_size) {
    if (chunk_pos_ >= chunk_.size()) {
        // Checked just when a new chunk is due, so bytes already in memory are still handed out
        // after a cancel.
        if (do_upload_ && !do_upload_->load()) {
            cancelled_ = true;
            setErrorString(QStringLiteral("Upload canceled"));
            return -1;
        }
        chunk_ = file_.read(UPLOAD_CHUNK_SIZE);
        chunk_pos_ = 0;
        // QFile::read returns an empty array both at the end and on an error; the file's error
        // state tells them apart.
        if (chunk_.isEmpty()) {
            if (file_.error() != QFileDevice::NoError) {
                setErrorString(file_.errorString());
                return -1;
            }
            return 0;  // the end of the file
        }
        const int pct = size_ > 0 ? int(file_.pos() * 100 / size_) : 100;
        // The empty optional differs from any number, so the first chunk is reported even at 0. In
        // a 1 GiB file about ten chunks share one percentage, which is reported once.
        if (pct != last_pct_) {
            last_pct_ = pct;
            if (progress_) progress_(pct);
        }
    }
    // May return less than was asked for, as a read does not run on into the next chunk.
    const qint64 n = std::min<qint64>(max_size, chunk_.size() - chunk_pos_);
    memcpy(data, chunk_.constData() + chunk_pos_, size_t(n));
    chunk_pos_ += n;
    return n;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The uploader's class-level state.
struct UploaderState {
    // True while the running upload may go on. Atomic because the body reader and the abort check
    // poll it without the lock.
    std::atomic<bool> do_upload{false};
    std::mutex upload_lock;  // guards upload_active and the setting and clearing of do_upload
    // Separate from do_upload: a cancelled upload is still active until it has ended, and no other
    // may start before that.
    bool upload_active = false;
    std::atomic<int> connect_timeout_ms{scaled_limit_ms(VelmorUploader::UPLOAD_CONNECT_TIMEOUT_S * 1000)};
    std::atomic<int> read_timeout_ms{scaled_limit_ms(VelmorUploader::UPLOAD_READ_TIMEOUT_S * 1000)};
};

UploaderState& uploader_state() {
    static UploaderState state;
    return state;
}

// The worker that sends the bodies (one upload at a time runs on it). It never holds the
// process: at exit the jobs still waiting are dropped, and a transfer in flight ends when the
// network thread stops.
SerialWorker& upload_worker() {
    static auto* worker = new SerialWorker("VelmorUploader");
    worker->stop_at_exit(SerialWorker::Pending::Drop);
    return *worker;
}

// One upload from its start to its final report.
struct UploadRun {
    UploadProgressCallback callback;
    VelmorLogfilesAPI logfiles;
    // The fields from here to path are filled in before the slot request starts and just read
    // afterwards, so the stages can share them across threads without a lock.
    Json event_id;
    Json device_id;
    std::string source;
    std::string source_ver;
    QString path;
    std::atomic<bool> finished{false};

    UploadRun(UploadProgressCallback cb, VelmorLogfilesAPI api) : callback(std::move(cb)), logfiles(std::move(api)) {}

    void report(UploadProgress progress) const {
        guarded([&] { callback(progress); }, "VelmorUploader");
    }

    // The one way out of an upload: the state is reset, then the final report is made.
    void finish(VelmorUploadStatus status, std::optional<std::string> message = std::nullopt) {
        // exchange() lets one caller through even if two end the run together. A late second
        // ending must not reach reset_state(), which could by then clear the state of a newer
        // upload.
        if (finished.exchange(true)) {
            log_error("VelmorUploader: an upload ended twice ({})", upload_status_text(status));
            return;
        }
        reset_state();
        report(UploadProgress{status, std::nullopt, std::move(message)});
    }

    static void reset_state() {
        UploaderState& s = uploader_state();
        std::lock_guard lock(s.upload_lock);
        s.upload_active = false;
        s.do_upload = false;
    }
};
using UploadRunPtr = std::shared_ptr<UploadRun>;

// Also true when no upload runs, since the end of an upload clears the flag. Ask before finish(),
// not after it.
bool upload_cancelled() { return !uploader_state().do_upload.load(); }

// A string is logged without the quotes dump() would add; a null id is logged as null.
std::string id_for_log(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

void registration_outcome(const UploadRunPtr& run, std::optional<std::string> failure_type) {
    // Read before finish() clears the flag. A cancel wins over both outcomes: a registration that
    // succeeds after it still ends as CANCELED, and one that fails keeps its type as the message.
    const bool cancelled = upload_cancelled();
    if (!failure_type)
        run->finish(cancelled ? VelmorUploadStatus::CANCELED : VelmorUploadStatus::SUCCESS);
    else
        run->finish(cancelled ? VelmorUploadStatus::CANCELED : VelmorUploadStatus::FAILURE, failure_type);
}

// Stage 3, started on the worker; its outcome arrives on the GUI thread.
void register_upload(const UploadRunPtr& run, const VelmorLogfile& slot) {
    CreateCallbacks callbacks;
    // A successful create is answered with a redirect; its target is not used here.
    callbacks.redirect_callback = [run](const VelmorRedirect&) { registration_outcome(run, std::nullopt); };
    callbacks.failure_callback = [run](const std::string& type, const Json& result, RequestData& data) {
        registration_outcome(run, type);
        log_error("VelmorUploader: create_failure - type: {}, result: {}, data: {}", type, log_json_payload(result),
                  log_json_payload(data.extra));
    };
    run->logfiles.create(slot.file_key.value_or(""), slot.eventdevice_id, run->source, run->source_ver,
                         std::move(callbacks));
}

// Stage 2 on the worker. Returns normally when stage 3 has started; throws otherwise.
void send_body(const UploadRunPtr& run, const VelmorLogfile& slot) {
    log_info("VelmorUploader: Uploading logfile to event_id: {}, device_id: {}", id_for_log(run->event_id),
             id_for_log(run->device_id));
    // Catches a cancel made while the slot was being requested or the job was waiting for the
    // worker.
    if (upload_cancelled()) throw UploadCancelledException();
    run->report(UploadProgress{VelmorUploadStatus::UPLOADING, std::nullopt, std::nullopt});

    const QFileInfo info(run->path);
    // False for a folder as well as for a missing file.
    if (!info.isFile()) throw IOError(format("No such file: {}", run->path));
    const qint64 size = info.size();
    if (size == 0) throw ValueError("Cannot upload, file is empty");
    {
        QFile probe(run->path);  // an unreadable file fails here, before anything is sent
        if (!probe.open(QIODevice::ReadOnly)) throw IOError(format("Cannot read {}: {}", run->path, probe.errorString()));
    }

    UploaderState& state = uploader_state();
    HttpRequestSpec spec;
    spec.method = "PUT";
    spec.url = QUrl(QString::fromStdString(slot.upload_url.value_or("")));
    // The length announced here must match the body, which is opened later, so the file has to
    // keep its size until it is sent.
    spec.headers = Json{{"Content-Type", "application/octet-stream"}, {"Content-Length", std::to_string(size)}};
    spec.connect_timeout_ms = state.connect_timeout_ms.load();
    spec.timeout_ms = state.read_timeout_ms.load();
    // A cancel also ends a transfer that has stopped moving (a stalled host reads no chunk).
    spec.abort_requested = [] { return upload_cancelled(); };
    // Carries the device's cancelled() result out of its destructor, because the device may be
    // gone when the request returns. Shared ownership keeps the flag valid for whichever lives
    // longer.
    auto body_cancelled = std::make_shared<std::atomic<bool>>(false);
    // A function that makes the device, not a finished device, since the device belongs to the
    // thread that reads it.
    spec.body_device = [run, body_cancelled]() -> QIODevice* {
        struct CancelWatch : UploadProgressFile {
            using UploadProgressFile::UploadProgressFile;
            std::shared_ptr<std::atomic<bool>> flag;
            ~CancelWatch() override {
                if (cancelled()) *flag = true;
            }
        };
        try {
            auto* body = new CancelWatch(
                run->path,
                [run](int pct) { run->report(UploadProgress{VelmorUploadStatus::UPLOADING, pct, std::nullopt}); },
                &uploader_state().do_upload);
            // Set after construction because the inherited constructor does not know it. If that
            // constructor throws, ~CancelWatch does not run, so the unset flag is not touched.
            body->flag = body_cancelled;
            return body;
        } catch (const std::exception& e) {
            log_error("VelmorUploader: {}", e.what());
            return nullptr;
        }
    };
    const HttpResult result = BlockingHttp::request(spec);
    // Comes before any look at the result: a transfer aborted by a cancel comes back as an error
    // and would otherwise be reported as FAILURE.
    if (*body_cancelled || upload_cancelled()) throw UploadCancelledException();
    if (!result.answered()) {
        // I/O errors are thrown for upload_on_worker to report; other transport errors are
        // finished here. Dividing by 1000.0 keeps fractions, so 1500 ms reads as 1.5 s.
        if (result.error == HttpError::Io) throw IOError(result.error_text);
        // Qt words a time-out as "Operation canceled", which would read as the user's cancel.
        const std::string text = result.error == HttpError::Timeout
                                     ? format("The upload timed out: no data moved for {} s", spec.timeout_ms / 1000.0)
                                     : result.error_text;
        log_error("VelmorUploader: Upload request failed with error: {}", text);
        run->finish(VelmorUploadStatus::FAILURE, text);
        return;
    }
    // Exactly 200 counts as success; a 201 or 204 ends the upload with FAILURE too.
    if (result.status != 200) {
        const std::string body = QString::fromUtf8(result.body).toStdString();
        log_error("VelmorUploader: Upload failed for event_id: {}, device_id: {}, with status code {}: {}",
                  id_for_log(run->event_id), id_for_log(run->device_id), result.status, log_payload(body));
        run->finish(VelmorUploadStatus::FAILURE, format("Upload failed with status code {}: {}", result.status, body));
        return;
    }
    log_info("VelmorUploader: Upload complete for event_id: {}, device_id: {}", id_for_log(run->event_id),
             id_for_log(run->device_id));
    // The last point where a cancel keeps the file from being registered. Later ones just change
    // the status that registration_outcome reports.
    if (upload_cancelled()) throw UploadCancelledException();
    run->report(UploadProgress{VelmorUploadStatus::REGISTERING, std::nullopt, std::nullopt});
    register_upload(run, slot);
}

// Turns whatever send_body throws into a final report, so that upload_active cannot stay set. The
// cancel exception derives from std::runtime_error and must be caught before std::exception, or a
// cancel would be reported as FAILURE.
void upload_on_worker(const UploadRunPtr& run, const VelmorLogfile& slot) {
    try {
        send_body(run, slot);
    } catch (const UploadCancelledException&) {
        log_info("VelmorUploader: Upload canceled");
        run->finish(VelmorUploadStatus::CANCELED);
    } catch (const std::exception& e) {
        log_error("VelmorUploader: Upload failed with error: {}", e.what());
        run->finish(VelmorUploadStatus::FAILURE, std::string(e.what()));
    } catch (...) {
        log_error("VelmorUploader: Upload failed with error: {}", "unknown error");
        run->finish(VelmorUploadStatus::FAILURE, std::string("unknown error"));
    }
}

}  // namespace

void VelmorUploader::upload_logfile(const VelmorAPI& velmor, const Json& event_id, const Json& device_id,
                                    const std::string& source, const std::string& source_ver,
                                    const QString& logfile_path, UploadProgressCallback upload_progress_cb) {
    // The argument checks come before the state is claimed, so a throw here leaves nothing to
    // reset.
    if (logfile_path.isEmpty()) throw ValueError("logfile_path is required");
    if (!upload_progress_cb) throw ValueError("upload_progress_cb is required");
    if (source.empty()) throw ValueError("source is required");
    if (source_ver.empty()) throw ValueError("source_ver is required");

    UploaderState& state = uploader_state();
    {
        std::unique_lock lock(state.upload_lock);
        if (state.upload_active) {
            // Released before the callback, which may call upload_active() or upload_logfile() and
            // would block on this non-recursive mutex. The refusal makes no UploadRun, so the
            // running upload is left alone.
            lock.unlock();
            guarded([&] {
                upload_progress_cb(UploadProgress{VelmorUploadStatus::FAILURE, std::nullopt,
                                                  std::string("A Velmor upload is already in progress")});
            }, "VelmorUploader");
            return;
        }
        // Set under the same lock as the test above, so two threads cannot both start. Setting
        // do_upload also wipes out an earlier cancel.
        state.upload_active = true;
        state.do_upload = true;
    }

    auto run = std::make_shared<UploadRun>(std::move(upload_progress_cb), velmor.logfiles);
    run->event_id = event_id;
    run->device_id = device_id;
    run->source = source;
    run->source_ver = source_ver;
    run->path = logfile_path;

    RecordCallbacks<VelmorLogfile> slot_callbacks;
    slot_callbacks.success_callback = [run](const VelmorLogfile& slot) {
        // Even after a cancel the worker starts; it ends at once with CANCELED.
        if (!upload_worker().post([run, slot] { upload_on_worker(run, slot); }))
            run->finish(VelmorUploadStatus::FAILURE, std::string("The upload worker has stopped"));
    };
    slot_callbacks.failure_callback = [run](const std::string& type, const Json& result, RequestData& data) {
        log_error("VelmorUploader: new_failure - type: {}, result: {}, data: {}", type, log_json_payload(result),
                  log_json_payload(data.extra));
        // The status argument is worked out before finish() runs and clears the flag it depends
        // on.
        run->finish(upload_cancelled() ? VelmorUploadStatus::CANCELED : VelmorUploadStatus::FAILURE, type);
    };
    try {
        run->logfiles.new_(device_id, event_id, std::move(slot_callbacks));
    } catch (...) {
        // The caller learns of this error from the exception, so the state is reset without
        // finish() and its report. The latch keeps a callback of the same request from reporting
        // later.
        run->finished = true;
        UploadRun::reset_state();
        throw;
    }
}

// Just clears the flag. A slot or registration request under way is not broken off; the cancel
// takes effect when it answers.
void VelmorUploader::cancel_velmor_upload() { uploader_state().do_upload = false; }

bool VelmorUploader::upload_active() {
    UploaderState& s = uploader_state();
    std::lock_guard lock(s.upload_lock);
    return s.upload_active;
}

// Each value is handled by itself: (500, 0) sets 500 ms to connect and restores the read default.
// Given values are used unscaled, and a transfer already running keeps the limits it started with.
void VelmorUploader::set_upload_timeouts_ms(int connect_ms, int read_ms) {
    UploaderState& s = uploader_state();
    s.connect_timeout_ms = connect_ms > 0 ? connect_ms : scaled_limit_ms(UPLOAD_CONNECT_TIMEOUT_S * 1000);
    s.read_timeout_ms = read_ms > 0 ? read_ms : scaled_limit_ms(UPLOAD_READ_TIMEOUT_S * 1000);
}

}  // namespace velmor
