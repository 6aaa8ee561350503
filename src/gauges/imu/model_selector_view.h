#pragma once
// The model chooser of the IMU gauge: one toggle per model of the catalogue (its name over its
// preview picture) in the group "model"; selected_model is the file name of the model chosen.

#include <QObject>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::gauges {

class ModelCollection;

class ModelSelectorItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ModelSelectorView from the catalogue")
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QUrl image_source MEMBER image_source CONSTANT)
    Q_PROPERTY(QString obj_source MEMBER obj_source CONSTANT)
    Q_PROPERTY(bool selected READ selected NOTIFY on_selected)

public:
    using QObject::QObject;
    QString label;
    QUrl image_source;  // empty when the model has no picture
    QString obj_source;
    bool selected() const { return selected_; }
    void set_selected(bool on);

signals:
    void on_selected(bool selected);

private:
    bool selected_ = false;
};

class ModelSelectorView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selected_model READ selected_model NOTIFY selected_modelChanged)
    Q_PROPERTY(QString model_path READ model_path CONSTANT)
    Q_PROPERTY(QQmlListProperty<velmor::gauges::ModelSelectorItem> items READ items_list NOTIFY itemsChanged)

public:
    explicit ModelSelectorView(QQuickItem* parent = nullptr);
    // Fills the toggles from the catalogue; the model whose file is current starts selected.
    void set_models(const ModelCollection& models, const QString& current);
    QString selected_model() const { return selected_model_; }
    QString model_path() const { return model_path_; }
    const std::vector<ModelSelectorItem*>& items() const { return items_; }
    // A toggle pressed: it alone is selected (pressing the selected one keeps it).
    Q_INVOKABLE void select(const QString& obj_source);

signals:
    void selected_modelChanged();
    void itemsChanged();

private:
    QQmlListProperty<ModelSelectorItem> items_list();
    std::vector<ModelSelectorItem*> items_;
    QString selected_model_;
    QString model_path_;
};

}  // namespace velmor::gauges
