/*
 * Lists the tracks of a catalogue by region, nearness and search text, keeps the ids of the chosen
 * ones and runs the catalogue update behind a progress popup. A new manager, location or selection
 * goes through view_inputs_changed to rebuild_view, which picks a region and ends in
 * refresh_track_list; that gathers ids and hands them to fill_list, which makes the rows. A row
 * press arrives as on_track_selected and changes the selection without rebuilding the list. An
 * update reports back through posted calls, and its end, good or bad, refills the list and enables
 * the controls again.
 */
#include "uix/track/tracks_browser.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialogs.h"

#include <QSet>

namespace velmor::uix {

namespace {

// Lets two selections be compared without regard to order or repeats.
QSet<QString> browser_id_set(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); }

// Keeps the first occurrence of each id in the given order: a, b, a becomes a, b.
QStringList browser_unique_ids(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        if (!out.contains(id)) out.append(id);
    }
    return out;
}

}  // namespace

// ---- TracksUpdateStatusView ------------------------------------------------------------------

TracksUpdateStatusView::TracksUpdateStatusView(QQuickItem* parent) : QQuickItem(parent) {}

// Turns the counts into a percentage: 50 of 200 gives 25. A missing or zero count or total gives
// no percentage, which also rules out a division by zero; the bar then stays where it was while
// the message may still change.
void TracksUpdateStatusView::on_progress(std::optional<long long> count, std::optional<long long> total,
                                         const QString& message) {
    std::optional<qreal> progress;
    if (count && total && *count != 0 && *total != 0) progress = qreal(*count) / qreal(*total) * 100.0;
    if (!progress && message.isEmpty()) return;
    // The lambda holds its own copies because it may run after this call has returned and the
    // caller's message is gone. Each property is set only if the report carried it.
    post_to_gui(this, [this, progress, message] {
        if (progress) set_property(this, progress_, *progress, &TracksUpdateStatusView::progressChanged);
        if (!message.isEmpty()) set_property(this, message_, message, &TracksUpdateStatusView::messageChanged);
    });
}

// Sets the property directly, without the posting that on_progress does, so call it on the GUI
// thread, as update_finished does.
void TracksUpdateStatusView::on_message(const QString& message) {
    set_property(this, message_, message, &TracksUpdateStatusView::messageChanged);
}

// ---- TracksBrowser ---------------------------------------------------------------------------

TracksBrowser::TracksBrowser(QQuickItem* parent) : QQuickItem(parent), layout_(new SelectableRecycleBoxLayout(this)) {
    // The default handler hears every press before any other listener.
    connect(this, &TracksBrowser::on_track_selected, this,
            [this](const QString& venue_id) { guarded([&] { track_selected_default(venue_id); }, "TracksBrowser"); });
}

// The popup is opened in a window, not inside this item, so it is dismissed here rather than left
// behind.
TracksBrowser::~TracksBrowser() { close_update_popup(); }

// Takes the text after the last slash: "a/b/42" gives "42", and a text without a slash comes back
// whole.
QString TracksBrowser::track_id_of(const QString& uri) { return uri.section(QLatin1Char('/'), -1); }

void TracksBrowser::set_multi_select(bool multi) {
    if (multi_select_ == multi) return;
    multi_select_ = multi;
    layout_->set_multiselect(multi);
    // A second press takes a track out of a multiple selection, so its row gives way too.
    layout_->set_allow_deselection(multi);
    emit multi_selectChanged();
}

void TracksBrowser::set_track_manager(TrackManager* manager) {
    if (track_manager_ == manager) return;
    track_manager_ = manager;
    emit track_managerChanged();
    view_inputs_changed();
}

// Two equal positions, as judged by are_geo_points_equal, stop here, so a repeated fix does not
// rebuild the list and reset the region.
void TracksBrowser::set_current_location(const std::optional<GeoPoint>& location) {
    if (GeoPoint::are_geo_points_equal(current_location_, location)) return;
    current_location_ = location;
    emit current_locationChanged();
    view_inputs_changed();
}

QVariant TracksBrowser::current_location_value() const {
    if (!current_location_) return {};
    return QVariantMap{{QStringLiteral("latitude"), current_location_->latitude},
                       {QStringLiteral("longitude"), current_location_->longitude}};
}

// Takes a map with both latitude and longitude. Anything else clears the location: null and
// undefined quietly, other values with a warning.
void TracksBrowser::set_current_location_value(const QVariant& location) {
    const QVariantMap map = location.toMap();
    if (map.contains(QStringLiteral("latitude")) && map.contains(QStringLiteral("longitude"))) {
        set_current_location(GeoPoint(map.value(QStringLiteral("latitude")).toDouble(),
                                      map.value(QStringLiteral("longitude")).toDouble()));
        return;
    }
    if (location.isValid() && !location.isNull())
        log_warning("TracksBrowser: current_location needs latitude and longitude; none taken");
    set_current_location(std::nullopt);
}

// Compares as sets, so the same ids in another order change nothing and the old order stays. A
// real change rebuilds the view, which a press in track_selected_default does not.
void TracksBrowser::set_selected_tracks_ids(const QStringList& ids) {
    const QStringList unique = browser_unique_ids(ids);
    if (browser_id_set(unique) == browser_id_set(selected_)) return;
    selected_ = unique;
    emit selected_tracks_idsChanged();
    view_inputs_changed();
}

void TracksBrowser::view_inputs_changed() {
    should_update_view_ = track_manager_ != nullptr;
    emit should_update_viewChanged();
    if (should_update_view_) rebuild_view();
}

// The index signal goes out with the text because the index depends on both the text and the
// region values. While rebuild_view runs, the refresh is held back.
void TracksBrowser::set_region_text(const QString& text) {
    if (region_text_ == text) return;
    region_text_ = text;
    emit region_textChanged();
    emit region_indexChanged();
    if (!rebuilding_) refresh_track_list();
}

void TracksBrowser::rebuild_view() {
    if (!track_manager_) return;
    QStringList values;
    // The nearby entry is offered only when the search around the location finds a track, and it
    // goes ahead of the regions.
    if (current_location_ && !track_manager_->find_nearby_tracks(*current_location_).empty())
        values.append(QString::fromLatin1(NEARBY));
    const std::vector<Region> regions = track_manager_->regions();
    for (const Region& region : regions) values.append(QString::fromStdString(region.name));
    // The text changes below refresh the list once, at the end.
    rebuilding_ = true;
    if (region_text_.isEmpty() && !regions.empty()) set_region_text(QString::fromStdString(regions.front().name));
    // The values are replaced before the final text is set, so listeners to that change already
    // see the new list.
    if (region_values_ != values) {
        region_values_ = values;
        emit region_valuesChanged();
        emit region_indexChanged();
    }
    // Each rebuild returns to the first entry, nearby if offered and otherwise the first region,
    // so a region picked earlier is not kept.
    if (!values.isEmpty()) set_region_text(values.front());
    rebuilding_ = false;
    refresh_track_list();
}

// The region gives the ids first and the search text then narrows those, so a search never reaches
// outside the chosen region. Nearby without a location leaves the ids empty, which fill_list
// answers with its notice.
void TracksBrowser::refresh_track_list() {
    guarded([this] {
        if (!track_manager_) return;
        std::vector<std::string> ids;
        if (region_text_ == QLatin1String(NEARBY)) {
            if (current_location_) {
                for (const TrackPtr& track : track_manager_->find_nearby_tracks(*current_location_)) {
                    if (track->track_id) ids.push_back(*track->track_id);
                }
            }
        } else {
            ids = track_manager_->filter_tracks_by_region(region_text_.toStdString());
        }
        if (!search_text_.isEmpty()) ids = track_manager_->filter_tracks_by_name(search_text_.toStdString(), ids);
        fill_list(ids);
    }, "TracksBrowser");
}

// Uses neither the region text nor the search text; the argument is ignored.
void TracksBrowser::loadAll(double) {
    guarded([this] {
        if (!track_manager_) return;
        fill_list(track_manager_->track_ids_in_region());
    }, "TracksBrowser");
}

// No list at all means every id of the manager, while a given but empty list means no match and
// shows the notice. Any update popup is closed on the way, so a refill during an update also ends
// its progress display.
void TracksBrowser::fill_list(const std::optional<std::vector<std::string>>& given) {
    set_controls_enabled(false);
    const std::vector<std::string> ids = given ? *given : (track_manager_ ? track_manager_->track_ids() : std::vector<std::string>());
    close_update_popup();
    records_.clear();
    if (ids.empty()) {
        set_property(this, notice_, QStringLiteral("No tracks found - try checking for updates"), &TracksBrowser::noticeChanged);
        emit recordsChanged();
        set_property(this, list_shown_, true, &TracksBrowser::list_shownChanged);
        set_controls_enabled(true);
        emit search_focus_requested();
        return;
    }
    set_property(this, notice_, QString(), &TracksBrowser::noticeChanged);
    QObject* manager = this;
    int index = 0;
    for (const std::string& id : ids) {
        // An id the manager cannot resolve still gets a row, with an invalid track value, so row
        // numbers keep matching the positions in ids.
        const TrackPtr track = track_manager_ ? track_manager_->get_track_by_id(id) : nullptr;
        records_.append(QVariantMap{
            {QStringLiteral("parent_manager"), QVariant::fromValue(manager)},
            {QStringLiteral("track"), track ? QVariant::fromValue(TrackRecord(track)) : QVariant()},
            {QStringLiteral("selected"), false},
            {QStringLiteral("selectable"), true},
            {QStringLiteral("index"), index++},
        });
    }
    emit recordsChanged();
    set_property(this, list_shown_, true, &TracksBrowser::list_shownChanged);
    set_controls_enabled(true);
}

// One entry per row, in row order; a row without a track gives an empty string.
QStringList TracksBrowser::listed_track_ids() const {
    QStringList ids;
    for (const QVariant& record : records_)
        ids.append(TrackRecord::from_variant(record.toMap().value(QStringLiteral("track"))).track_id());
    return ids;
}

void TracksBrowser::set_controls_enabled(bool enabled) {
    set_property(this, controls_enabled_, enabled, &TracksBrowser::controls_enabledChanged);
}

// ---- Selection -------------------------------------------------------------------------------

void TracksBrowser::track_selected_default(const QString& venue_id) {
    const QString id = track_id_of(venue_id);
    // In multiple selection a press toggles: with a and b chosen, pressing b leaves a. In single
    // selection the pressed id replaces whatever was there, and pressing it again keeps it.
    if (multi_select_) {
        if (selected_.contains(id)) selected_.removeAll(id);
        else selected_.append(id);
    } else {
        selected_.clear();
        selected_.append(id);
    }
    emit selected_tracks_idsChanged();
    emit on_selected_tracks_updated(selected_);
}

// Values that hold no track record are dropped, so a list of only such values acts like an empty
// one and clears the selection.
void TracksBrowser::update_selected_tracks(const QVariantList& selected_tracks) {
    std::vector<TrackPtr> tracks;
    for (const QVariant& value : selected_tracks) {
        const TrackRecord record = TrackRecord::from_variant(value);
        if (!record.is_null()) tracks.push_back(record.shared());
    }
    guarded([&] { update_selected_tracks(tracks); }, "TracksBrowser");
}

void TracksBrowser::update_selected_tracks(const std::vector<TrackPtr>& selected_tracks) {
    QStringList fresh;
    if (selected_tracks.empty()) {
        // Only the rows are deselected here; fresh stays empty, and the comparison below then
        // clears the stored ids.
        for (int index = 0; index < records_.size(); ++index) layout_->deselect_node(index);
    } else {
        for (const TrackPtr& track : selected_tracks) {
            const QString id = QString::fromStdString(track->track_id.value_or(""));
            if (!fresh.contains(id)) fresh.append(id);
        }
        // A copy: a handler may refill the list.
        const QVariantList rows = records_;
        for (int index = 0; index < rows.size(); ++index) {
            const TrackRecord record = TrackRecord::from_variant(rows[index].toMap().value(QStringLiteral("track")));
            if (record.is_null() || !fresh.contains(record.track_id())) continue;
            layout_->select_node(index);
            // This runs track_selected_default as a press would, so in multiple selection it
            // toggles selected_. With a selected and a, b wanted, and URIs ending in those ids, a
            // is taken out and b added, leaving only b; the step after the loop puts a, b in
            // place.
            emit on_track_selected(record.uri());
        }
    }
    // Makes the stored ids match the request whatever the presses above did. A different set goes
    // through the setter and rebuilds the view; a mere difference in order is stored without a
    // rebuild.
    if (browser_id_set(fresh) != browser_id_set(selected_)) {
        set_selected_tracks_ids(fresh);
    } else if (selected_ != fresh) {
        selected_ = fresh;
        emit selected_tracks_idsChanged();
    }
    emit on_selected_tracks_updated(selected_);
}

// ---- Update ----------------------------------------------------------------------------------

void TracksBrowser::on_update_check() {
    guarded([this] {
        if (!track_manager_) {
            log_warning("TracksBrowser: no track catalogue to update");
            return;
        }
        set_controls_enabled(false);
        close_update_popup();
        // Falls back to the current window when this item is not in one.
        QQuickWindow* host = window() ? window() : current_window();
        auto* view = qobject_cast<TracksUpdateStatusView*>(create_in_window(host, QStringLiteral("TracksUpdateStatusView")));
        // Stored before refresh starts, so the view is in place for the first report.
        status_view_ = view;
        DialogOptions options;
        options.title = QStringLiteral("Checking for updates");
        options.size = {400, 200};
        options.content = view;
        options.auto_delete = true;
        options.open = true;
        popup_ = create_dialog(options, host);
        // The callbacks can outlive this item, so they hold a guarded pointer, which turns null on
        // destruction, and test it again inside the posted call.
        QPointer<TracksBrowser> self(this);
        // The first report comes on this thread, the rest and the answer from the worker.
        auto progress = [self](const CatalogueProgress& report) {
            post_to_gui(self.data(), [self, report] {
                // The view is tested too, since a refill may have closed the popup while the
                // update goes on; such reports are dropped.
                if (self && self->status_view_) self->status_view_->on_progress(report);
            });
        };
        track_manager_->refresh(
            progress,
            [self] {
                post_to_gui(self.data(), [self] {
                    if (self) self->update_finished();
                });
            },
            [self](const QString& details) {
                post_to_gui(self.data(), [self, details] {
                    if (self) self->update_failed(details);
                });
            });
    }, "TracksBrowser");
}

// Refilling normally closes the popup and enables the controls by itself, but refresh_track_list
// returns early without a manager, so both are done again here.
void TracksBrowser::update_finished() {
    if (status_view_) status_view_->on_message(QStringLiteral("Processing..."));
    refresh_track_list();
    close_update_popup();
    set_controls_enabled(true);
}

void TracksBrowser::update_failed(const QString& details) {
    close_update_popup();
    // The list is refilled after a failure as well, from whatever the manager now holds.
    refresh_track_list();
    set_controls_enabled(true);
    log_error("TracksBrowser: Error updating: {}", details.toStdString());
    ok_popup(QStringLiteral("Error Updating"),
             QStringLiteral("There was an error updating the track list.\n\nPlease check your network connection and try again"),
             {}, window());
}

// May be called with no popup open. Clearing both pointers makes a second call do nothing and lets
// late progress reports find no view.
void TracksBrowser::close_update_popup() {
    if (popup_) popup_->dismiss();
    popup_ = nullptr;
    status_view_ = nullptr;
}

}  // namespace velmor::uix
