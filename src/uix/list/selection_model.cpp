/*
 * Keeps the list of selected indices and tells listeners of each change. The list is altered
 * before the signals go out, so a handler that reads selected_nodes sees the new state.
 */
#include "uix/list/selection_model.h"

namespace velmor::uix {

SelectionModel::SelectionModel(QObject* parent) : QObject(parent) {}

bool SelectionModel::select_node(int index) {
    if (index < 0 || selected_.contains(index)) return false;
    if (!multiselect_) {
        // The previous row goes during the selection, which deselect_node allows.
        const bool was = selecting_;
        selecting_ = true;
        // Loops over a copy, since deselect_node removes entries from selected_ itself.
        for (const int other : QList<int>(selected_)) deselect_node(other);
        // The earlier value is put back, not false, in case a signal handler called select_node
        // within another selection.
        selecting_ = was;
    }
    selected_.append(index);
    emit selected_nodesChanged();
    emit node_selection_applied(index, true);
    emit on_selection_change(index);
    return true;
}

bool SelectionModel::deselect_node(int index) {
    if (selected_.contains(index) && !selecting_ && !allow_deselection_) return false;
    return drop(index);
}

// Removes without asking allow_deselection_; clear_selection relies on that.
bool SelectionModel::drop(int index) {
    if (!selected_.removeOne(index)) return false;
    emit selected_nodesChanged();
    emit node_selection_applied(index, false);
    return true;
}

bool SelectionModel::select_with_touch(int index, const QVariant&) {
    if (selected_.contains(index)) return deselect_node(index);
    return select_node(index);
}

void SelectionModel::clear_selection() {
    for (const int index : QList<int>(selected_)) drop(index);
}

}  // namespace velmor::uix
