import QtQuick
import Velmor.Uix

// The grouped grid's scroll view. A panel being edited keeps its touch (it holds the grab), so
// an edit gesture never scrolls the page.
ZoomScrollView {
}
