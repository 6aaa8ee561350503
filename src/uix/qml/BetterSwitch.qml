import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The material switch; its thumb takes the theme's accent colour while on.
Switch {
    Material.accent: Material.Red
}
