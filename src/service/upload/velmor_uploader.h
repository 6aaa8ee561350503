#pragma once
// The log uploader: sends one converted log (the own CSV log the upload wizard writes) to the
// service for a device, within an event or outside any, and registers it there.
//
// Three stages: an upload slot from the service (logfiles.new_), the file body sent to the
// slot's address with an HTTP PUT on a worker thread (no login token: the slot's address is the
// permission), then the registration of the uploaded file with its source and source version
// (logfiles.create). One upload runs at a time in the whole process; every step and the outcome
// reach one progress callback, and every upload that started ends with exactly one final report
// (SUCCESS, CANCELED or FAILURE). The state is reset before the final report, so the callback may
// start the next upload at once.
//
// Threads: the callback is called on the caller's thread (a refused start), on the GUI thread
// (slot and registration outcomes), on the upload worker and on the network thread (progress of
// the body). Callers that touch widgets move each call to the GUI thread themselves.
//
// The body is never read whole: it is streamed in chunks of UPLOAD_CHUNK_SIZE bytes, each
// checked for a cancel before it is read, and the percentage is reported at most once a chunk.

#include "core/json.h"
#include "service/api/member_apis.h"

#include <QIODevice>
#include <QFile>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmor {

class VelmorAPI;

enum class VelmorUploadStatus { IDLE, PREPARING, EXPORTING, SUCCESS, CANCELED, FAILURE, REGISTERING, UPLOADING };

// "idle", "preparing", "exporting", "success", "canceled", "failure", "registering", "uploading".
const char* upload_status_text(VelmorUploadStatus status);

// One call of the progress callback: pct only with UPLOADING while the body is sent (whole
// percent 0 to 100); exception_msg with FAILURE, and with CANCELED when the slot or registration
// request failed after a cancel.
struct UploadProgress {
    VelmorUploadStatus upload_status = VelmorUploadStatus::IDLE;
    std::optional<int> pct;
    std::optional<std::string> exception_msg;
};
using UploadProgressCallback = std::function<void(const UploadProgress&)>;

// The error that ends a cancelled upload inside the uploader.
class UploadCancelledException : public std::runtime_error {
public:
    UploadCancelledException() : std::runtime_error("Upload canceled") {}
};

inline constexpr qint64 UPLOAD_CHUNK_SIZE = 1048576;  // 1 MiB

// The body of the PUT: the open log file, read in chunks of UPLOAD_CHUNK_SIZE. Before each chunk
// it checks the cancel flag (cleared: the read fails and cancelled() turns true); after it, the
// percentage (file position after the chunk / size * 100, truncated) is reported when it
// differs from the last one reported. A seek to 0 forgets the last percentage, so that a body
// sent again reports from the start. Lives on the thread that reads it.
class UploadProgressFile : public QIODevice {
public:
    // The file must be readable; IOError otherwise.
    UploadProgressFile(const QString& path, std::function<void(int pct)> progress,
                       const std::atomic<bool>* do_upload);

    qint64 size() const override { return size_; }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    bool cancelled() const { return cancelled_; }
    std::optional<int> last_pct() const { return last_pct_; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 size_ = 0;
    std::function<void(int)> progress_;
    const std::atomic<bool>* do_upload_;
    std::optional<int> last_pct_;
    QByteArray chunk_;
    qsizetype chunk_pos_ = 0;
    bool cancelled_ = false;
};

// Class-level state only: there is one uploader per process.
class VelmorUploader {
public:
    VelmorUploader() = delete;

    // (connect, read): 10 s to connect, 60 s to wait for data while the body is sent.
    static constexpr int UPLOAD_CONNECT_TIMEOUT_S = 10;
    static constexpr int UPLOAD_READ_TIMEOUT_S = 60;

    // Checks the arguments and starts the upload; returns nothing, everything after the start
    // reaches upload_progress_cb. ValueError at once, in this order, with nothing started:
    // "logfile_path is required", "upload_progress_cb is required", "source is required",
    // "source_ver is required" (empty counts as missing). event_id may be null. An error raised
    // while the slot request starts ends the upload without a callback and passes to the caller.
    static void upload_logfile(const VelmorAPI& velmor, const Json& event_id, const Json& device_id,
                               const std::string& source, const std::string& source_ver,
                               const QString& logfile_path, UploadProgressCallback upload_progress_cb);
    // Asks the running upload to stop: it ends with CANCELED at its next check. No effect on a
    // later upload.
    static void cancel_velmor_upload();

    // Whether an upload runs (from its start to its final report).
    static bool upload_active();

    // The time-outs in milliseconds, for tests of a stalled transfer; 0 restores the defaults.
    static void set_upload_timeouts_ms(int connect_ms, int read_ms);
};

}  // namespace velmor
