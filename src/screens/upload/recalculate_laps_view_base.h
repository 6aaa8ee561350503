#pragma once
// The content of the "Select Track" dialog of the lap recalculation step: a track for lap timing,
// either a catalogued track near the log's trace ("Select Track", shown only when the catalogue
// has one near the trace's mid point) or a start/finish point, and optionally a separate finish,
// picked on the trace itself ("Custom Start/Finish", always shown). Both tabs report a track; the
// content keeps the latest report of either as selected_track.
//
// The tabs are built on the first frame after construction, from the trace given before then
// (set_initial_geopoints, handed by the step before the look completes). Each switch to a tab,
// the first showing included, calls its on_enter.
// The look (RecalculateLapsView.qml) draws the tab bar from tab_titles and gives tab_area.
//
// recalculate() times the laps of a recorded lap of the dashboard instead: the lap (session)
// asked of a data store (datastore) is run through a lap timer (laptimer) against
// selected_track, a frame's worth of samples at a time, while a "Recalculation" tab shows the
// track, where the run stands and the laps counted; on_complete tells how it ended. The upload
// wizard times its log through the converter manager and uses none of this.

#include "core/clock.h"
#include "core/sourceref.h"
#include "dashboard/host/page_context.h"
#include "racecalc/timing/lap_timer.h"
#include "racecalc/geo/geo_point.h"
#include "racecalc/track/track_map.h"
#include "uix/track/race_track_view.h"
#include "uix/track/tracks_browser.h"
#include "uix/track/track_record.h"

#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::screens {

// A tab of the dialog.
class RecalculateTab : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RecalculateTab is the base of the recalculation tabs")
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit RecalculateTab(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    virtual QString title() const { return {}; }
    // The tab panel switched to this tab.
    Q_INVOKABLE virtual void on_enter() {}
};

// "Select Track": the catalogued tracks near the trace, one chosen at a time.
class TrackSelectorView : public velmor::screens::RecalculateTab {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager NOTIFY track_managerChanged)
    // The trace's mid point as [latitude, longitude] (the browser's current location).
    Q_PROPERTY(QVariantList mid_point READ mid_point_value NOTIFY track_managerChanged)
    // True from the first entry on: the browser is handed the catalogue and the location then.
    Q_PROPERTY(bool browser_ready READ browser_ready NOTIFY browser_readyChanged)

public:
    explicit TrackSelectorView(QQuickItem* parent = nullptr) : RecalculateTab(parent) {}
    QString title() const override { return QStringLiteral("Select Track"); }

    TrackManager* track_manager() const { return track_manager_; }
    void setup(TrackManager* manager, const GeoPoint& mid_point);
    const GeoPoint& mid_point() const { return mid_point_; }
    QVariantList mid_point_value() const { return {mid_point_.latitude, mid_point_.longitude}; }
    bool browser_ready() const { return browser_ready_; }
    // The track browser of the look (single selection), or nullptr without a look.
    velmor::uix::TracksBrowser* browser() const;

    void on_enter() override;
    // The browser's selection changed (the selected track ids, any one of them is taken).
    Q_INVOKABLE void tracks_selected(const QStringList& ids);

signals:
    void track_managerChanged();
    void browser_readyChanged();
    void on_selected_track(const velmor::uix::TrackRecord& track);

private:
    QPointer<TrackManager> track_manager_;
    GeoPoint mid_point_;
    bool browser_ready_ = false;
};

// "Custom Start/Finish": the trace drawn, a start/finish point (or a start and a separate
// finish) picked with sliders over the trace's points; a track record of its own, reported at
// every change of either point.
class CustomStartFinishView : public velmor::screens::RecalculateTab {
    Q_OBJECT
    QML_ELEMENT
    // Set by the look: the drawing of the trace.
    Q_PROPERTY(velmor::uix::RaceTrackView* track_view MEMBER track_view_ NOTIFY track_viewChanged)
    Q_PROPERTY(int point_count READ point_count NOTIFY initializedChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)
    // Hand-written setter: a switch shows a toast, adds or removes the finish mark and clears the
    // finish point.
    Q_PROPERTY(bool separate_finish READ separate_finish WRITE set_separate_finish NOTIFY separate_finishChanged)

public:
    static constexpr double INIT_DELAY_S = 0.1;

    explicit CustomStartFinishView(QQuickItem* parent = nullptr);
    QString title() const override { return QStringLiteral("Custom Start/Finish"); }

    void set_points(std::vector<GeoPoint> points) { points_ = std::move(points); }
    const std::vector<GeoPoint>& points() const { return points_; }
    int point_count() const { return int(points_.size()); }
    bool initialized() const { return initialized_; }
    bool separate_finish() const { return separate_finish_; }
    void set_separate_finish(bool on);
    const std::optional<GeoPoint>& start_point() const { return start_point_; }
    const std::optional<GeoPoint>& finish_point() const { return finish_point_; }
    const TrackMap& trackmap() const { return trackmap_; }

    void on_enter() override;
    // The sliders moved (their value; the whole part is the trace point's index).
    Q_INVOKABLE void move_start_slider(double value);
    Q_INVOKABLE void move_finish_slider(double value);

signals:
    void track_viewChanged();
    void initializedChanged();
    void separate_finishChanged();
    void on_select_track(const velmor::uix::TrackRecord& track);

private:
    void initialize();
    void set_start_point(const GeoPoint& point);
    void set_finish_point(const std::optional<GeoPoint>& point);
    std::optional<GeoPoint> point_at(double value) const;

    QPointer<uix::RaceTrackView> track_view_;
    std::vector<GeoPoint> points_;
    std::optional<GeoPoint> start_point_;
    std::optional<GeoPoint> finish_point_;
    TrackMap trackmap_;
    bool initialized_ = false;
    bool separate_finish_ = false;
    ClockEventPtr init_event_;
};

// "Recalculation": the track's outline with a white dot where a run stands, a large number and
// a message line, each set by on_progress.
class RecalculationProgressView : public velmor::screens::RecalculateTab {
    Q_OBJECT
    QML_ELEMENT
    // Set by the look: the drawing of the track.
    Q_PROPERTY(velmor::uix::RaceTrackView* track_view READ track_view WRITE set_track_view NOTIFY track_viewChanged)
    Q_PROPERTY(QString message READ message NOTIFY progressChanged)
    Q_PROPERTY(QString value_text READ value_text NOTIFY progressChanged)

public:
    explicit RecalculationProgressView(QQuickItem* parent = nullptr) : RecalculateTab(parent) {}
    QString title() const override { return QStringLiteral("Recalculation"); }

    uix::RaceTrackView* track_view() const { return track_view_; }
    void set_track_view(uix::RaceTrackView* view);
    // The outline drawn (kept until the look gives its drawing).
    void set_track(const uix::TrackRecord& track);
    QString message() const { return message_; }
    QString value_text() const { return value_text_; }
    const std::optional<GeoPoint>& point() const { return point_; }

    // An empty message keeps the line, no value keeps the number, no point keeps the dot.
    void on_progress(const QString& message, std::optional<double> value = std::nullopt,
                     std::optional<GeoPoint> point = std::nullopt);

signals:
    void track_viewChanged();
    void progressChanged();

private:
    void draw();

    QPointer<uix::RaceTrackView> track_view_;
    uix::TrackRecord track_;
    QString message_;
    QString value_text_;
    std::optional<GeoPoint> point_;
};

class RecalculateLapsViewBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::TrackManager* track_manager MEMBER track_manager_ NOTIFY track_managerChanged)
    // The chosen track (a TrackRecord), or none.
    Q_PROPERTY(QVariant selected_track READ selected_track_value NOTIFY selected_trackChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)
    Q_PROPERTY(QList<QString> tab_titles READ tab_titles NOTIFY initializedChanged)
    Q_PROPERTY(int current_tab READ current_tab NOTIFY current_tabChanged)
    // Set by the look: where the tabs go.
    Q_PROPERTY(QQuickItem* tab_area READ tab_area WRITE set_tab_area NOTIFY tab_areaChanged)

public:
    static constexpr const char* TRACK_SELECTOR = "track_selector";
    static constexpr const char* CUSTOM_STARTFINISH = "custom_startfinish";
    static constexpr const char* RECALCULATION = "recalculation";
    // The channels a run reads of the session: positions, speed (km/h), lap clock (minutes).
    static inline const std::vector<std::string> RUN_CHANNELS{"Position", "Speed", "ElapsedTime"};
    // Samples timed per frame, the lap timer's circle radius (m).
    static constexpr size_t RUN_SAMPLES_PER_FRAME = 2000;
    static constexpr double RUN_RADIUS_M = 10;

    explicit RecalculateLapsViewBase(QQuickItem* parent = nullptr);
    ~RecalculateLapsViewBase() override;

    // The log's trace; given before the first frame (the tabs are built then).
    void set_initial_geopoints(std::vector<GeoPoint> points) { initial_geopoints_ = std::move(points); }
    void set_track_manager(TrackManager* manager);
    const uix::TrackRecord& selected_track() const { return selected_track_; }
    QVariant selected_track_value() const {
        return selected_track_.is_null() ? QVariant() : QVariant::fromValue(selected_track_);
    }
    bool initialized() const { return initialized_; }
    QList<QString> tab_titles() const;
    int current_tab() const { return current_tab_; }
    QQuickItem* tab_area() const { return tab_area_; }
    void set_tab_area(QQuickItem* area);
    // The tab of a key (TRACK_SELECTOR, CUSTOM_STARTFINISH), or nullptr.
    RecalculateTab* tab(const QString& key) const;

    Q_INVOKABLE void switch_to_tab(int index);

    // The recorded lap a run times, the store it is asked of (kept alive by the caller while this
    // view lives) and the timer it is run through (a fresh one when none is given).
    const SourceRef& session() const { return session_; }
    void set_session(const SourceRef& session) { session_ = session; }
    velmor::dashboard::AnalysisDataStore* datastore() const { return datastore_; }
    void set_datastore(velmor::dashboard::AnalysisDataStore* store) { datastore_ = store; }
    const std::shared_ptr<LapTimer>& laptimer() const { return laptimer_; }
    void set_laptimer(std::shared_ptr<LapTimer> timer) { laptimer_ = std::move(timer); }
    bool recalculating() const { return run_ != nullptr; }

    // Starts a run against selected_track and shows the "Recalculation" tab (added on the first
    // run). Without a track, a store or a session it ends at once with on_complete(false); while
    // a run goes on it does nothing.
    Q_INVOKABLE void recalculate();
    // Ends the run under way, with on_complete(false); nothing without one.
    Q_INVOKABLE void cancel();

signals:
    void track_managerChanged();
    void selected_trackChanged();
    void initializedChanged();
    void current_tabChanged();
    void tab_areaChanged();
    // A run ended: true when every sample was timed.
    void on_complete(bool success);

private:
    struct Run;
    RecalculationProgressView* progress_view();
    void start_run(const ChannelDataPtr& positions, const ChannelDataPtr& speed, const ChannelDataPtr& clock);
    void run_step();
    void end_run(bool success, const QString& message);

    void build_tabs();
    void add_tab(const QString& key, RecalculateTab* tab);
    void fit_tabs();
    void select_track(const uix::TrackRecord& track);

    QPointer<TrackManager> track_manager_;
    std::vector<GeoPoint> initial_geopoints_;
    uix::TrackRecord selected_track_;
    bool initialized_ = false;
    int current_tab_ = -1;
    QPointer<QQuickItem> tab_area_;
    std::vector<std::pair<QString, QPointer<RecalculateTab>>> tabs_;
    ClockEventPtr build_event_;

    SourceRef session_;
    velmor::dashboard::AnalysisDataStore* datastore_ = nullptr;
    std::shared_ptr<LapTimer> laptimer_;
    std::unique_ptr<Run> run_;
    // Bumped by every start and end, so that a late answer of the store is dropped.
    quint64 run_serial_ = 0;
    ClockEventPtr run_event_;
};

}  // namespace velmor::screens
