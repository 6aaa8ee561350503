#pragma once
// Converted logs in tests: a table built by hand, a conversion that must not be cancelled, and
// reading the result back (channel names and units, one column, one row, the common checks).

#include "core/errors.h"
#include "racecalc/converters/base_converter.h"

#include <QList>
#include <QStringList>
#include "support/qtest_lean.h"
#include <optional>
#include <string>
#include <vector>

namespace velmor::testing {

// A table with the given channels (no unit, the given range) and rows.
inline IntermediateTelemetryObject make_table(const std::vector<std::string>& names,
                                              const std::vector<std::vector<double>>& rows = {},
                                              double min = BaseTelemetryConverter::INF,
                                              double max = -BaseTelemetryConverter::INF) {
    IntermediateTelemetryObject t;
    for (const auto& n : names) t.channels.emplace_back(n, "", min, max);
    t.data.reset(names.size());
    for (const auto& r : rows) t.data.append_row(r);
    return t;
}

// The values of the named channel, empty where there is no such channel.
inline std::vector<double> values_of(const IntermediateTelemetryObject& t, const char* name) {
    std::vector<double> out;
    const int i = t.get_channel_index(name);
    if (i < 0) return out;
    for (size_t r = 0; r < t.data.rows(); ++r) out.push_back(t.data.at(r, static_cast<size_t>(i)));
    return out;
}

// The file converted by `reader`; a cancelled conversion throws.
inline IntermediateTelemetryObject convert_ok(BaseTelemetryConverter& reader, const QString& path,
                                              std::optional<int64_t> utc0) {
    auto table = reader.convert(path, no_callback, utc0, CancellationToken::never());
    if (!table) throw RuntimeError("conversion was cancelled");
    return std::move(*table);
}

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

// The checks every reader passes on a small export: the names and units, one value a channel
// in every row, the intervals, one whole row, and "Interval" without a range.
inline void check_converted(const IntermediateTelemetryObject& t, const QStringList& names, const QStringList& units,
                            const QList<double>& intervals, int row, const QList<double>& values) {
    QCOMPARE(names_of(t), names);
    QCOMPARE(units_of(t), units);
    QCOMPARE(t.data.columns(), t.channels.size());
    QCOMPARE(column(t, 0), intervals);
    QCOMPARE(row_of(t, static_cast<size_t>(row)), values);
    QCOMPARE(t.channels[0].min, 0.0);
    QCOMPARE(t.channels[0].max, 0.0);
}

}  // namespace velmor::testing
