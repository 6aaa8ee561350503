import QtQuick
import Velmor.Uix.Impl as T

// The paged list whose rows take hover only inside the list's own box (rows scrolled out of
// sight get none).
DynamicReloadRecycleView {
    T.MotionCollideBehavior { }
}
