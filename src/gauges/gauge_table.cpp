// The one file that assembles the gauge type table (its rows and its lookup): each gauge kind's
// folder holds its rows (its look, its editor tabs and their views, its style rows and style
// editor, its channel readers) behind its kind_rows(), which this file concatenates, so the
// framework and the editor below the kinds name none of them. The rows' contract and the
// calls that read them are gauges/framework/gauge_factory.h.
#include "gauges/framework/gauge_factory.h"

#include "gauges/analog/analog_rows.h"
#include "gauges/bitmap/bitmap_rows.h"
#include "gauges/charts/chart_rows.h"
#include "gauges/digital/digital_rows.h"
#include "gauges/linear/linear_rows.h"
#include "gauges/map/map_rows.h"
#include "gauges/overview/overview_rows.h"
#include "gauges/readouts/readout_rows.h"
#include "gauges/thermal/thermal_rows.h"
#include "gauges/video/video_rows.h"

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmor::gauges {

namespace {

// Every kind's rows, one kind after the other.
const std::vector<GaugeType>& gauge_rows() {
    static const std::vector<GaugeType> rows = [] {
        std::vector<GaugeType> all;
        for (std::vector<GaugeType> (*kind)() : {charts::kind_rows, thermal::kind_rows, analog::kind_rows, digital::kind_rows,
                                                  readouts::kind_rows, linear::kind_rows, video::kind_rows, map::kind_rows,
                                                  overview::kind_rows, bitmap::kind_rows})
            for (GaugeType& row : kind()) all.push_back(std::move(row));
        return all;
    }();
    return rows;
}

}  // namespace

const GaugeType* GaugeTable::find(std::string_view key) const {
    for (const GaugeType& row : *rows_)
        if (row.key == key) return &row;
    return nullptr;
}

const GaugeType& GaugeTable::at(std::string_view key) const {
    if (const GaugeType* row = find(key)) return *row;
    throw std::out_of_range("no gauge type " + std::string(key));
}

BaseGauge* new_imu_gauge(const GaugeContext& context, QQuickItem* parent) {
    return gauge_create_with_look(QStringLiteral("IMUGauge"), context, parent);
}

const GaugeTable& get_gauge_map() {
    static const GaugeTable table(gauge_rows());
    return table;
}

const std::vector<std::string>& gauge_type_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const GaugeType& row : get_gauge_map()) out.push_back(row.key);
        return out;
    }();
    return keys;
}

}  // namespace velmor::gauges
