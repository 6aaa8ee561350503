#pragma once
// The track picker over the track catalogue: a name search, a region choice (with "Nearby"
// tracks around current_location), a list of track rows and an "Update" button that refreshes
// the catalogue from the service under a progress popup. It keeps the set of selected track ids
// (a track id is the last "/"-separated part of a track's URI) and announces every change.
//
// Threads: the browser lives on the GUI thread. Every lookup it makes answers from the
// catalogue in memory; the update runs on the catalogue's worker, and its progress, success and
// failure come back to the GUI thread (TracksUpdateStatusView::on_progress hops by itself).
//
// Also here: TracksUpdateStatusView, the progress view of catalogue downloads (a bar over a
// text), shown by the update popup and by the root frame during the first full download.

#include "racecalc/geo/geo_point.h"
#include "service/tracks/track_manager.h"
#include "uix/list/selectable_recycle_box_layout.h"
#include "uix/track/track_record.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace velmor::uix {

class ResponsiveDialog;

class TracksUpdateStatusView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // 0 to 100.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    explicit TracksUpdateStatusView(QQuickItem* parent = nullptr);

    qreal progress() const { return progress_; }
    QString message() const { return message_; }

    // Any thread: with both count and total non-zero the bar shows count / total; a non-empty
    // message replaces the text. Both are applied on the GUI thread, queued.
    void on_progress(std::optional<long long> count, std::optional<long long> total, const QString& message);
    void on_progress(const CatalogueProgress& report) { on_progress(report.count, report.total, report.message); }
    // GUI thread: the text at once.
    Q_INVOKABLE void on_message(const QString& message);

signals:
    void progressChanged();
    void messageChanged();

private:
    qreal progress_ = 0;
    QString message_;
};

class TracksBrowser : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Several tracks may be selected; passed to the list layout (hand-written setter).
    Q_PROPERTY(bool multi_select READ multi_select WRITE set_multi_select NOTIFY multi_selectChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    // A map {"latitude", "longitude"} or null; each assignment rebuilds the view (hand-written).
    Q_PROPERTY(QVariant current_location READ current_location_value WRITE set_current_location_value NOTIFY current_locationChanged)
    // Each assignment of other members rebuilds the view (hand-written).
    Q_PROPERTY(QStringList selected_tracks_ids READ selected_tracks_ids WRITE set_selected_tracks_ids NOTIFY selected_tracks_idsChanged)
    Q_PROPERTY(bool should_update_view READ should_update_view NOTIFY should_update_viewChanged)

    // For the look: the list's layout and rows, the region dropdown, the notice and the
    // controls' state.
    Q_PROPERTY(velmor::uix::SelectableRecycleBoxLayout* layout READ layout CONSTANT)
    Q_PROPERTY(QVariantList records READ records NOTIFY recordsChanged)
    Q_PROPERTY(QStringList region_values READ region_values NOTIFY region_valuesChanged)
    // The dropdown's text; a change refreshes the list (hand-written).
    Q_PROPERTY(QString region_text READ region_text WRITE set_region_text NOTIFY region_textChanged)
    // The place of region_text among region_values (-1 when it is none of them).
    Q_PROPERTY(int region_index READ region_index NOTIFY region_indexChanged)
    Q_PROPERTY(QString search_text MEMBER search_text_ NOTIFY search_textChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool controls_enabled READ controls_enabled NOTIFY controls_enabledChanged)
    // False until the first list is shown (the magnifier and "Update").
    Q_PROPERTY(bool list_shown READ list_shown NOTIFY list_shownChanged)

public:
    static constexpr const char* NEARBY = "Nearby";

    explicit TracksBrowser(QQuickItem* parent = nullptr);
    ~TracksBrowser() override;

    bool multi_select() const { return multi_select_; }
    void set_multi_select(bool multi);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    const std::optional<GeoPoint>& current_location() const { return current_location_; }
    void set_current_location(const std::optional<GeoPoint>& location);
    QVariant current_location_value() const;
    void set_current_location_value(const QVariant& location);
    QStringList selected_tracks_ids() const { return selected_; }
    void set_selected_tracks_ids(const QStringList& ids);
    bool should_update_view() const { return should_update_view_; }

    SelectableRecycleBoxLayout* layout() const { return layout_; }
    QVariantList records() const { return records_; }
    QStringList region_values() const { return region_values_; }
    QString region_text() const { return region_text_; }
    void set_region_text(const QString& text);
    int region_index() const { return int(region_values_.indexOf(region_text_)); }
    QString search_text() const { return search_text_; }
    void set_search_text(const QString& text) { setProperty("search_text", text); }
    QString notice() const { return notice_; }
    bool controls_enabled() const { return controls_enabled_; }
    bool list_shown() const { return list_shown_; }
    // The track ids of the rows, in list order.
    QStringList listed_track_ids() const;
    // The update popup while it is open.
    ResponsiveDialog* update_popup() const { return popup_; }

    // The id of a track address: its last "/"-separated part.
    static QString track_id_of(const QString& uri);

    // The search, the magnifier and a region change: refreshes the list from the region and
    // the search text.
    Q_INVOKABLE void refresh_track_list();
    // Selects the rows of the given tracks (TrackRecord values); an empty list clears.
    Q_INVOKABLE void update_selected_tracks(const QVariantList& selected_tracks);
    void update_selected_tracks(const std::vector<TrackPtr>& selected_tracks);
    // The "Update" button: refreshes the catalogue under a progress popup.
    Q_INVOKABLE void on_update_check();
    // A clock callback: fills the list with the catalogue's current region list.
    Q_INVOKABLE void loadAll(double dt = 0);
    // The look reports every focus change of the search field.
    Q_INVOKABLE void search_focus_changed() { emit on_searching(); }

signals:
    // A row was pressed (or update_selected_tracks selects it): the track's URI. The default
    // handler, connected first, updates the selection.
    void on_track_selected(const QString& venue_id);
    void on_selected_tracks_updated(const QStringList& ids);
    void on_searching();
    // The look gives the search field the keyboard focus.
    void search_focus_requested();

    void multi_selectChanged();
    void track_managerChanged();
    void current_locationChanged();
    void selected_tracks_idsChanged();
    void should_update_viewChanged();
    void recordsChanged();
    void region_valuesChanged();
    void region_textChanged();
    void region_indexChanged();
    void search_textChanged();
    void noticeChanged();
    void controls_enabledChanged();
    void list_shownChanged();

private:
    void track_selected_default(const QString& venue_id);
    void view_inputs_changed();
    void rebuild_view();
    void fill_list(const std::optional<std::vector<std::string>>& ids);
    void set_controls_enabled(bool enabled);
    void close_update_popup();
    void update_finished();
    void update_failed(const QString& details);

    bool multi_select_ = false;
    QPointer<TrackManager> track_manager_;
    std::optional<GeoPoint> current_location_;
    QStringList selected_;
    bool should_update_view_ = false;

    SelectableRecycleBoxLayout* layout_;
    QVariantList records_;
    QStringList region_values_;
    QString region_text_;
    QString search_text_;
    QString notice_;
    bool controls_enabled_ = false;
    bool list_shown_ = false;
    bool rebuilding_ = false;
    QPointer<ResponsiveDialog> popup_;
    QPointer<TracksUpdateStatusView> status_view_;
};

}  // namespace velmor::uix
