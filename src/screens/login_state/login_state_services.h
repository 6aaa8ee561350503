#pragma once
// What the login state talks to, each behind a small replaceable interface so that the login
// state can be driven without a window, a live service or a credential daemon: the toast, the
// login dialog, the account check of the API client, the live stream, the map gauge's tile
// source and the track-download popup. LoginStateServices carries them; an empty member takes
// the default, which uses the real thing.

#include "core/json.h"
#include "screens/base/livestream_connection.h"
#include "screens/login/login_dialog.h"
#include "service/api/api.h"
#include "service/api/token_holder.h"
#include "service/live/velmor_livestream.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QQuickWindow;

namespace velmor::screens {

// Shows a short message to the user (default: uix::toast over the state's window).
using ToastFunction = std::function<void(const QString& text)>;

// Opens the login dialog with its two outcomes bound (default: show_login over the state's
// window). Each dialog reports exactly one of them.
using LoginDialogOpener = std::function<void(LoginHandler on_login, std::function<void()> on_cancel)>;

// Starts the account check of a client: loads the account, then its user (default:
// api.init_connection). May raise at once (a token refresh that failed while the first request
// was prepared); otherwise exactly one of the callbacks follows on the GUI thread.
using ConnectionStarter =
    std::function<void(VelmorAPI& api, InitConnectionCallback success, FailureCallback failure)>;

// Makes the live stream of a login (default: a VelmorLivestream reading the token from token).
using LivestreamFactory = std::function<LivestreamConnection*(TokenHolderPtr token, QObject* parent)>;

// The default live stream: a VelmorLivestream child whose connection notices are passed on.
class VelmorLivestreamConnection : public LivestreamConnection {
    Q_OBJECT
public:
    explicit VelmorLivestreamConnection(TokenHolderPtr token, QObject* parent = nullptr);
    void open_connection(const QString& address, const Headers& headers) override;
    void close_connection() override;
    void list_telemetry_sessions() override;
    VelmorLivestream* velmor_livestream() const override { return stream_; }

private:
    QPointer<VelmorLivestream> stream_;
};

// The headers of one map-tile request; may be called from any thread.
using TileHeadersFunction = std::function<Headers()>;

// Gives a gauge its parameters (the gauges' add_gauge_parameters). parameters is
// {"SATELLITE_SOURCE": {"PROVIDER", "URL", "ATTRIBUTION"}}; request_headers is the source's
// "request_headers" entry, which a JSON value cannot hold, and the one way to the token: the
// parameters hold no copy of it. Default: does nothing.
using GaugeParametersFunction =
    std::function<void(const QString& gauge_name, const Json& parameters, TileHeadersFunction request_headers)>;

// The track download's progress view inside its popup, "Downloading Tracks" (400 x 200 dp, not
// closed by a tap outside or Escape). Used on the GUI thread only.
class TrackDownloadView {
public:
    virtual ~TrackDownloadView() = default;
    virtual void on_progress(const CatalogueProgress& progress) = 0;
    virtual bool popup_open() const = 0;
    virtual void open_popup() = 0;
    virtual void dismiss_popup() = 0;
};
using TrackDownloadViewFactory = std::function<std::unique_ptr<TrackDownloadView>()>;

// The default view: a toolkit dialog over window showing a TracksUpdateStatusView.
std::unique_ptr<TrackDownloadView> make_dialog_track_download_view(std::function<QQuickWindow*()> window);

struct LoginStateServices {
    // The application's catalogues (not owned; null: none).
    QPointer<TrackManager> track_manager;
    QPointer<PresetManager> preset_manager;
    // The connection profile's event-bus address (the live stream's address on the REST form).
    std::string websocket_uri;
    // Host of the service's map tiles; empty: the host of the registered application's address.
    std::string tile_host;
    // The template of the service's satellite tiles (a deployment setting); when given it is
    // used as it stands in place of the address made from tile_host.
    std::string satellite_tile_url;
    // What the map credits for that template (a deployment setting); empty: the template's host.
    std::string satellite_attribution;
    // The window for the default toast, dialog and popup (null or empty: the current window).
    std::function<QQuickWindow*()> window;

    ToastFunction toast;
    LoginDialogOpener open_login;
    ConnectionStarter init_connection;
    LivestreamFactory livestream;
    GaugeParametersFunction add_gauge_parameters;
    TrackDownloadViewFactory track_download_view;
};

}  // namespace velmor::screens
