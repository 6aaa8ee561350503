#pragma once
// The layout of the selectable lists (track browser, laps list, device picker): the toolkit's
// selection model in single selection, named for the layout rules that place it.

#include "uix/list/selection_model.h"

namespace velmor::uix {

class SelectableRecycleBoxLayout : public velmor::uix::SelectionModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SelectableRecycleBoxLayout(QObject* parent = nullptr) : SelectionModel(parent) {}
};

}  // namespace velmor::uix
