#pragma once
// Reading a converted log back in tests: channel names and units, one column, one row.

#include "racecalc/converters/base_converter.h"

#include <QList>
#include <QStringList>

namespace velmor::testing {

inline QStringList names_of(const IntermediateTelemetryObject& t) {
    QStringList out;
    for (const auto& c : t.channels) out << QString::fromStdString(c.name);
    return out;
}

inline QStringList units_of(const IntermediateTelemetryObject& t) {
    QStringList out;
    for (const auto& c : t.channels) out << QString::fromStdString(c.unit);
    return out;
}

inline QList<double> column(const IntermediateTelemetryObject& t, int c) {
    QList<double> out;
    for (size_t r = 0; r < t.data.rows(); ++r) out << t.data.at(r, static_cast<size_t>(c));
    return out;
}

inline QList<double> row_of(const IntermediateTelemetryObject& t, size_t r) {
    QList<double> out;
    for (double v : t.data.row(r)) out << v;
    return out;
}

}  // namespace velmor::testing
