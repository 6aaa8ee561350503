/*
 * Builds the chooser's toggles from a model catalogue and keeps one choice among them. The
 * starting choice comes from the full path of the model in use, later choices from the file name
 * of a pressed toggle. A choice is held twice, as the flag of its item and as the view's selected
 * file name, so both are updated together.
 */
#include "gauges/imu/model_selector_view.h"

#include "core/property.h"
#include "gauges/imu/imu_gauge.h"

#include <QDir>
#include <QFileInfo>

namespace velmor::gauges {

void ModelSelectorItem::set_selected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    emit on_selected(on);
}

ModelSelectorView::ModelSelectorView(QQuickItem* parent) : QQuickItem(parent) {}

void ModelSelectorView::set_models(const ModelCollection& models, const QString& current) {
    // Deletion waits for the event loop, so a look that still reads an old toggle has until
    // itemsChanged to let go of it.
    for (ModelSelectorItem* item : items_) item->deleteLater();
    items_.clear();
    model_path_ = models.model_path();
    QString chosen;
    for (const ModelCollection::Model& m : models.get_models()) {
        auto* item = new ModelSelectorItem(this);
        item->label = m.name;
        item->obj_source = m.obj;
        if (!m.preview.isEmpty()) {
            try {
                item->image_source = QUrl::fromLocalFile(models.resolve(m.preview));
            } catch (const std::exception&) {
                // no picture: the toggle shows the name alone
            }
        }
        // The current model is a full path while the catalogue holds bare file names, so each name
        // is resolved before the two are compared. A name that fails to resolve leaves path empty,
        // which never equals the non-empty current.
        QString path;
        try {
            path = models.resolve(m.obj);
        } catch (const std::exception&) {
        }
        if (chosen.isEmpty() && !current.isEmpty() && path == current) {
            item->set_selected(true);
            chosen = m.obj;
        }
        items_.push_back(item);
    }
    set_property(this, selected_model_, chosen, &ModelSelectorView::selected_modelChanged);
    emit itemsChanged();
}

void ModelSelectorView::select(const QString& obj_source) {
    bool found = false;
    // The search runs before any flag changes, so an unknown file name leaves the present choice
    // as it is.
    for (ModelSelectorItem* item : items_) found |= item->obj_source == obj_source;
    if (!found) return;
    for (ModelSelectorItem* item : items_) item->set_selected(item->obj_source == obj_source);
    set_property(this, selected_model_, obj_source, &ModelSelectorView::selected_modelChanged);
}

QQmlListProperty<ModelSelectorItem> ModelSelectorView::items_list() {
    return {this, &items_,
            [](QQmlListProperty<ModelSelectorItem>* l) -> qsizetype {
                return qsizetype(static_cast<std::vector<ModelSelectorItem*>*>(l->data)->size());
            },
            [](QQmlListProperty<ModelSelectorItem>* l, qsizetype i) -> ModelSelectorItem* {
                return static_cast<std::vector<ModelSelectorItem*>*>(l->data)->at(size_t(i));
            }};
}

}  // namespace velmor::gauges
