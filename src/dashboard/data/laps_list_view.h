#pragma once
// The dashboard's laps list: per event, the event devices the user opened and the laps of each,
// where the user ticks up to MAX_SELECTED_LAPS recorded laps; a device's live stream is
// selected while the device streams, one live stream at a time. Every tick, untick and live
// change is reported as on_lap_selected. The rows are a list model for the look
// (qml/LapsListView.qml, whose rows are qml/SelectableLapLabel.qml). GUI thread only.
//
// While laps load, choices are held back and reported, in order, once no load is running any
// more; a failed load ends like any other, so later ticks are reported, and listing the device
// again loads its laps again under its row.

#include "dashboard/data/lap_selection.h"
#include "gauges/framework/dashboard_state.h"
#include "service/api/token_holder.h"
#include "service/api/types/paged.h"
#include "service/api/types/records.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmor::dashboard {

enum class LapsListViewType { LAP, EVENT, EVENTDEVICE, NOTE };

struct LapsListRow {
    LapsListViewType kind = LapsListViewType::NOTE;
    VelmorEvent event;
    std::optional<VelmorEventDevice> eventdevice;
    std::string title;
    bool live = false;
    std::optional<VelmorLap> lap;
    bool selected = false;
};

class LapsListView : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes the laps list")
    Q_PROPERTY(bool laps_loading READ laps_loading NOTIFY laps_loading_changed)
    Q_PROPERTY(int selected_laps_count READ selected_laps_count NOTIFY selection_changed)
    // Set by the look while a pointer is over the rows or presses them: rows of laps completed
    // live meanwhile wait, so that no row moves under the pointer; they come in when it leaves.
    Q_PROPERTY(bool rows_held READ rows_held WRITE set_rows_held NOTIFY rows_held_changed)

public:
    static constexpr int MAX_SELECTED_LAPS = 3;
    static constexpr long long LAPS_PAGE_SIZE = 1000;  // the request layer sends at most 100
    static constexpr const char* MAX_LAPS_TOAST = "Max laps selected";
    static constexpr const char* ONE_LIVE_TOAST = "You can only watch one live stream at a time";
    static constexpr const char* LAPS_ERROR_TOAST = "Error loading laps for selected Event";

    // kind: "LAP", "EVENT", "EVENTDEVICE" or "NOTE"; lap_color: the ticked lap's colour, else
    // transparent; avatar: what the row's picture loads (EVENT and EVENTDEVICE rows only).
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, LiveRole, SelectedRole, LapColorRole, AvatarRole };
    Q_ENUM(Role)

    explicit LapsListView(QObject* parent = nullptr);

    // The login's token; a change empties the rows and the selection (the maps stay).
    void set_connection(TokenHolderPtr token);
    const TokenHolderPtr& connection() const { return token_; }
    // The dashboard's colour allocator: a ticked lap row takes its lap's colour.
    gauges::DashboardColorSequence* color_sequence = nullptr;
    // Told (device, "added" or "removed") when a device joins or leaves the list.
    std::function<void(const VelmorEventDevice&, const std::string&)> listed_eventdevices_callback;
    // Shows a toast (uix::toast unless replaced).
    std::function<void(const QString&)> show_toast;
    // True on the GraphQL form (use_graphql_backend unless replaced): picks a live lap's address.
    std::function<bool()> graphql_form;

    bool laps_loading() const { return laps_loading_; }
    bool loaded() const { return loaded_; }
    int selected_laps_count() const;
    const std::vector<LapsListRow>& rows() const { return rows_; }

    // Lists the device under its event and loads its laps. A device already listed without laps
    // (its load failed) loads them again under its own row.
    void add_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice);
    // The tick box of a LAP row changed to ticked (refused beyond MAX_SELECTED_LAPS: the box
    // goes back and the toast says why).
    Q_INVOKABLE void set_lap_ticked(int row, bool ticked);
    // Dispatches on_lap_selected; while laps load the choice is held and dispatched, in order,
    // when the last load has ended.
    void lap_selected(const VelmorEvent& event, const VelmorEventDevice& eventdevice,
                      const std::optional<VelmorLap>& lap, bool selected);
    // The dashboard could not load a ticked lap: the row is unticked without a report.
    void lap_load_failed(const std::string& eventdevice_id, long long lap_number);
    void set_livestream_state(const std::string& eventdevice_id, bool active);
    void append_new_lap_event(const std::string& eventdevice_id, std::optional<double> lap_time, const Json& message);
    bool rows_held() const { return rows_held_; }
    void set_rows_held(bool held);
    Q_INVOKABLE void laps_list_delete(int row);
    // A touch released on a row, outside its delete button: an EVENT row opens its event
    // (on_event_selected with the event's address), an EVENTDEVICE row its driver
    // (on_eventdevice_selected with the device's user address); other rows do nothing.
    Q_INVOKABLE void row_released(int row);
    void remove_event(const VelmorEvent& event);
    void remove_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice);

    // "12 :: 1:23.45"
    static std::string lap_title(std::optional<long long> lap_number, std::optional<double> lap_time);
    static QString kind_name(LapsListViewType kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void on_lap_selected(const velmor::dashboard::LapSelection& selection);
    void on_event_selected(const QString& event_uri);
    void on_eventdevice_selected(const QString& user_uri);
    void laps_loading_changed();
    void selection_changed();
    void rows_held_changed();

private:
    struct DeviceLaps {
        std::string eventdevice_id;
        std::vector<VelmorLap> laps;
        quint64 load = 0;  // the load under way (0: none)
    };
    // One device's laps on their way: nothing is shown or kept before the last page.
    struct LapsLoad {
        VelmorEvent event;
        VelmorEventDevice eventdevice;
        std::vector<VelmorLap> laps;
        quint64 generation = 0;
        quint64 id = 0;
    };
    using LapsLoadPtr = std::shared_ptr<LapsLoad>;
    struct EventLaps {
        std::string event_id;
        std::vector<DeviceLaps> devices;
    };
    EventLaps* find_event(const std::string& event_id);
    DeviceLaps* find_device(const std::string& event_id, const std::string& eventdevice_id);
    void load_laps(const VelmorEvent& event, const VelmorEventDevice& eventdevice);
    void request_laps_page(const LapsLoadPtr& load, const std::string& address, bool first);
    void on_laps_page(const LapsLoadPtr& load, const VelmorPagedResponse<VelmorLap>& page);
    void on_laps_failure(const LapsLoadPtr& load, const std::string& type, const Json& result);
    void show_loaded_laps(const LapsLoad& load, DeviceLaps& device);
    void end_load(const LapsLoad& load);
    // The device of a load, while that load is still its own.
    DeviceLaps* device_of(const LapsLoad& load);
    int device_row(const std::string& event_id, const std::string& eventdevice_id) const;
    void set_laps_loading(bool loading);
    void toast(const char* text) const;
    void refresh();

    TokenHolderPtr token_;
    std::vector<LapsListRow> rows_;
    std::vector<EventLaps> events_;
    bool loaded_ = true;  // no load is running
    bool laps_loading_ = false;
    int loads_running_ = 0;
    quint64 generation_ = 0;  // a new connection makes older answers stale
    quint64 last_load_ = 0;
    std::vector<LapSelection> held_;  // choices made while laps load
    // A live lap's row waiting while rows are held: the lap is in its device's list already.
    struct HeldLapRow {
        VelmorEvent event;
        VelmorEventDevice eventdevice;
        VelmorLap lap;
        std::optional<double> lap_time;
    };
    void insert_lap_row(const HeldLapRow& held);
    bool rows_held_ = false;
    std::vector<HeldLapRow> held_rows_;
};

}  // namespace velmor::dashboard
