/*
 * Supplies the login state's default live stream and track-download popup. The stream wrapper
 * hands calls to a VelmorLivestream it owns as a Qt child and re-emits that object's close and
 * error signals as its own. The popup view stores the latest count, total and message from
 * progress reports whether or not a dialog is showing, and gives them to the status view when one
 * opens.
 */
#include "screens/login_state/login_state_services.h"

#include "core/log.h"
#include "service/live/velmor_livestream.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/track/tracks_browser.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace velmor::screens {

VelmorLivestreamConnection::VelmorLivestreamConnection(TokenHolderPtr token, QObject* parent)
    : LivestreamConnection(parent), stream_(new VelmorLivestream(std::move(token), this)) {
    connect(stream_, &VelmorLivestream::on_connection_close, this, &LivestreamConnection::on_connection_close);
    connect(stream_, &VelmorLivestream::on_connection_error, this, &LivestreamConnection::on_connection_error);
}

// The stream is held by QPointer, so once it has been destroyed this call and the two below do
// nothing.
void VelmorLivestreamConnection::open_connection(const QString& address, const Headers& headers) {
    if (stream_) stream_->open_connection(address, headers);
}

void VelmorLivestreamConnection::close_connection() {
    if (stream_) stream_->close_connection();
}

void VelmorLivestreamConnection::list_telemetry_sessions() {
    if (stream_) stream_->list_telemetry_sessions();
}

namespace {

class DialogTrackDownloadView : public TrackDownloadView {
public:
    explicit DialogTrackDownloadView(std::function<QQuickWindow*()> window) : window_(std::move(window)) {}
    ~DialogTrackDownloadView() override { dismiss_popup(); }

    void on_progress(const CatalogueProgress& progress) override {
        // A field that a report leaves unset keeps its earlier value: after count 3 and total 10,
        // a report with only count 4 leaves 4 and 10 stored.
        if (progress.count) count_ = progress.count;
        if (progress.total) total_ = progress.total;
        if (!progress.message.isEmpty()) text_ = progress.message;
        if (view_) view_->on_progress(progress);
    }

    bool popup_open() const override { return dialog_ && dialog_->is_open(); }

    void open_popup() override {
        if (popup_open()) return;
        // The supplied window comes first, then the toolkit's current one. With neither, nothing
        // has changed yet, so a later call can try again.
        QQuickWindow* window = window_ ? window_() : nullptr;
        if (!window) window = uix::current_window();
        if (!window) {
            log_warning("AppMainFrame: no window for the track download");
            return;
        }
        uix::DialogOptions options;
        options.title = QStringLiteral("Downloading Tracks");
        options.size = {400, 200};
        options.dismiss_on_esc = false;
        options.auto_delete = true;
        view_ = qobject_cast<uix::TracksUpdateStatusView*>(
            uix::create_in_window(window, QStringLiteral("TracksUpdateStatusView")));
        // A popup opened after the first reports starts from the latest of them.
        if (view_) view_->on_progress(count_, total_, text_);
        options.content = view_;
        dialog_ = uix::create_dialog(options, window);
        if (dialog_) dialog_->open();
    }

    void dismiss_popup() override {
        if (dialog_) dialog_->dismiss();
        // Clearing both pointers makes popup_open false at once, so open_popup can build a new
        // pair. The stored count, total and text are kept for it.
        dialog_ = nullptr;
        view_ = nullptr;
    }

private:
    std::function<QQuickWindow*()> window_;
    QPointer<uix::ResponsiveDialog> dialog_;
    QPointer<uix::TracksUpdateStatusView> view_;
    std::optional<long long> count_;
    std::optional<long long> total_;
    QString text_;
};

}  // namespace

std::unique_ptr<TrackDownloadView> make_dialog_track_download_view(std::function<QQuickWindow*()> window) {
    return std::make_unique<DialogTrackDownloadView>(std::move(window));
}

}  // namespace velmor::screens
