#pragma once
// The picture of a gauge-style preset that carries none of its own (in a preset list's row or the
// detail view), drawn from its style: a
// gauge of the preset's type showing the style with one simulated lap
// well up its range (engine speed for a style that divides its labels by a multiplier, else a
// speed), placed in the item as the style editor places its preview. A dashboard page preset
// draws a sketch of its page: each gauge's frame where the page places it, named by its gauge
// type. A preset of another type, or one whose data is no style or page, draws nothing. The
// gauge takes no input.

#include "core/json.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <utility>
#include <vector>

namespace velmor::gauges {

class BaseGauge;
class PageSketch;
class PresetDetailView;
class PresetListOwner;
struct PresetEntry;
struct StyleEditorType;

class StylePresetPreview : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The list and the row whose preset is drawn.
    Q_PROPERTY(velmor::gauges::PresetListOwner* owner READ owner WRITE set_owner NOTIFY sourceChanged)
    Q_PROPERTY(int preset_index READ row WRITE set_row NOTIFY sourceChanged)
    // Or the detail view whose preset is drawn (taking the place of a list and row).
    Q_PROPERTY(velmor::gauges::PresetDetailView* detail READ detail WRITE set_detail NOTIFY sourceChanged)
    // A style is drawn.
    Q_PROPERTY(bool drawn READ drawn NOTIFY drawnChanged)

public:
    explicit StylePresetPreview(QQuickItem* parent = nullptr);
    ~StylePresetPreview() override;

    // The mapping type and the style of an entry.
    static QString mapping_type_of(const PresetEntry& entry);

    PresetListOwner* owner() const { return owner_; }
    void set_owner(PresetListOwner* owner);
    PresetDetailView* detail() const { return detail_; }
    void set_detail(PresetDetailView* detail);
    int row() const { return row_; }
    void set_row(int row);
    bool drawn() const;
    BaseGauge* gauge() const { return gauge_; }
    // The gauges' frames of the page sketched (shares of the page, from its top left) and their
    // names; empty when no page is sketched.
    std::vector<std::pair<QRectF, QString>> sketched_frames() const;

    // Draws the style of that mapping type, or the sketch of a dashboard page (nothing for
    // another type or data that is no dictionary).
    void show_style(const QString& mapping_type, const Json& style);

signals:
    void sourceChanged();
    void drawnChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void refresh();
    void drop_gauge();
    void drop_sketch();
    void show_page(const Json& page);
    void place();

    QPointer<PresetListOwner> owner_;
    QPointer<PresetDetailView> detail_;
    int row_ = -1;
    QPointer<BaseGauge> gauge_;
    QPointer<PageSketch> sketch_;
    const StyleEditorType* type_ = nullptr;
    Json style_;
    std::string shown_channel_;  // the channel of the lap the gauge shows
};

}  // namespace velmor::gauges
