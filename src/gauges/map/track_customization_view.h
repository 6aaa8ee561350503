#pragma once
// The map view's "Track" tab: the track browser in single selection; the first selected id
// becomes "track_id".

#include "gauges/customization/gauge_customization_view.h"
#include "racecalc/geo/geo_point.h"
#include <QStringList>
#include <optional>

namespace velmor::uix {
class TracksBrowser;
}

namespace velmor::gauges {

class TrackCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TrackCustomizationView(QQuickItem* parent = nullptr) : BaseGaugeCustomizationView(parent) {}
    static TrackCustomizationView* create() { return new TrackCustomizationView(); }

    // The look's browser, or null.
    uix::TracksBrowser* browser() const;
    // "last_center" as a point, or none (absent or of another form).
    std::optional<GeoPoint> last_center();
    // The browser's selection: the first id becomes "track_id"; an empty one keeps it (logged).
    Q_INVOKABLE void tracks_selected(const QStringList& ids);

protected:
    void on_gauge_config_set() override;
};

}  // namespace velmor::gauges
