#pragma once
// The gauge of a type that is not built yet: it keeps its configuration and channels like any
// gauge and shows, in its look, which type it stands for.

#include "gauges/framework/base_gauge.h"

#include <QString>

namespace velmor::gauges {

class PlaceholderGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type_key MEMBER type_key_ NOTIFY type_keyChanged)
    Q_PROPERTY(int laps_count READ laps_count NOTIFY laps_countChanged)

public:
    explicit PlaceholderGauge(QQuickItem* parent = nullptr);

    void set_type_key(const QString& key);
    QString type_key() const { return type_key_; }
    int laps_count() const;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;

signals:
    void type_keyChanged();
    void laps_countChanged();

private:
    QString type_key_;
};

}  // namespace velmor::gauges
