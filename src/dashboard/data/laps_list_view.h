#pragma once
// The dashboard's laps list: per event, the event devices the user opened and the laps of each,
// where the user ticks up to MAX_SELECTED_LAPS recorded laps; a device's live stream is
// selected while the device streams, one live stream at a time. Every tick, untick and live
// change is reported as on_lap_selected. The rows are a list model for the look; the row
// widget SelectableLapLabel draws one row. GUI thread only.

#include "dashboard/data/lap_selection.h"
#include "gauges/framework/dashboard_state.h"
#include "service/api/token_holder.h"
#include "service/api/types/paged.h"
#include "service/api/types/records.h"

#include <QAbstractListModel>
#include <QString>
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
    Q_PROPERTY(bool laps_loading READ laps_loading NOTIFY laps_loading_changed)
    Q_PROPERTY(int selected_laps_count READ selected_laps_count NOTIFY selection_changed)

public:
    static constexpr int MAX_SELECTED_LAPS = 3;
    static constexpr long long LAPS_PAGE_SIZE = 1000;  // the request layer sends at most 100
    static constexpr const char* MAX_LAPS_TOAST = "Max laps selected";
    static constexpr const char* ONE_LIVE_TOAST = "You can only watch one live stream at a time";
    static constexpr const char* LAPS_ERROR_TOAST = "Error loading laps for selected Event";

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

    void add_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice);
    // The tick box of a LAP row changed to ticked (refused beyond MAX_SELECTED_LAPS).
    Q_INVOKABLE void set_lap_ticked(int row, bool ticked);
    // Dispatches on_lap_selected while the list is loaded.
    void lap_selected(const VelmorEvent& event, const VelmorEventDevice& eventdevice,
                      const std::optional<VelmorLap>& lap, bool selected);
    // The dashboard could not load a ticked lap: the row is unticked without a report.
    void lap_load_failed(const std::string& eventdevice_id, long long lap_number);
    void set_livestream_state(const std::string& eventdevice_id, bool active);
    void append_new_lap_event(const std::string& eventdevice_id, std::optional<double> lap_time, const Json& message);
    Q_INVOKABLE void laps_list_delete(int row);
    void remove_event(const VelmorEvent& event);
    void remove_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice);

    // "12 :: 1:23.45"
    static std::string lap_title(std::optional<long long> lap_number, std::optional<double> lap_time);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void on_lap_selected(const velmor::dashboard::LapSelection& selection);
    void on_event_selected(const QString& event_uri);
    void on_eventdevice_selected(const QString& user_uri);
    void laps_loading_changed();
    void selection_changed();

private:
    struct DeviceLaps {
        std::string eventdevice_id;
        std::vector<VelmorLap> laps;
    };
    struct EventLaps {
        std::string event_id;
        std::vector<DeviceLaps> devices;
    };
    EventLaps* find_event(const std::string& event_id);
    DeviceLaps* find_device(const std::string& event_id, const std::string& eventdevice_id);
    void load_laps(const VelmorEvent& event, const VelmorEventDevice& eventdevice);
    void on_laps_page(const VelmorEvent& event, const VelmorEventDevice& eventdevice,
                      const VelmorPagedResponse<VelmorLap>& page, std::shared_ptr<std::vector<LapsListRow>> pending,
                      quint64 generation);
    void on_laps_failure(const std::string& type, const Json& result);
    void set_laps_loading(bool loading);
    void toast(const char* text) const;
    void refresh();

    TokenHolderPtr token_;
    std::vector<LapsListRow> rows_;
    std::vector<EventLaps> events_;
    bool loaded_ = true;
    bool laps_loading_ = false;
    int loads_running_ = 0;
    quint64 generation_ = 0;  // a new connection makes older answers stale
};

}  // namespace velmor::dashboard
