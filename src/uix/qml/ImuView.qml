pragma ComponentBehavior: Bound
import QtQuick
import QtQuick3D
import Velmor.Uix.Impl as T

// The IMU view's scene: a perspective camera at the origin looking down the depth axis
// (15 degrees across the shorter side, near 1, far 1000), a key light and a fill light, and one model per object of
// the file. Every object stands at the pose of the scene's build; the last one follows the
// values. A model that could not be read leaves the scene empty under its message.
T.ImuView {
    id: view

    implicitWidth: 400
    implicitHeight: 300

    View3D {
        id: scene
        objectName: "scene"
        anchors.fill: parent
        camera: camera
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            antialiasingMode: SceneEnvironment.MSAA
            antialiasingQuality: SceneEnvironment.High
        }

        PerspectiveCamera {
            id: camera
            fieldOfView: view.field_of_view
            // The angle spans the shorter side, so a tall view (a phone) shows the whole model.
            fieldOfViewOrientation: scene.width < scene.height ? PerspectiveCamera.Horizontal : PerspectiveCamera.Vertical
            clipNear: view.clip_near
            clipFar: view.clip_far
        }
        DirectionalLight {
            eulerRotation.x: -45
            eulerRotation.y: -25
            brightness: 1.05
            ambientColor: Qt.rgba(0.22, 0.22, 0.22, 1)
        }
        DirectionalLight {
            eulerRotation.x: -15
            eulerRotation.y: 160
            brightness: 0.35
        }

        Repeater3D {
            model: view.objects
            Model {
                required property T.ImuModelGeometry modelData
                required property int index
                readonly property bool moving: index === view.objects.length - 1
                objectName: "model_" + index
                geometry: modelData
                position: moving ? view.model_position : view.rest_position
                eulerRotation: moving ? view.model_rotation : view.rest_rotation
                materials: DefaultMaterial {
                    diffuseColor: "white"
                    specularAmount: 0.85
                    specularRoughness: 0.35
                    vertexColorsEnabled: true
                    cullMode: Material.NoCulling
                }
            }
        }
    }

    Text {
        objectName: "error"
        anchors.centerIn: parent
        width: parent.width * 0.9
        visible: view.error_message.length > 0
        text: view.error_message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: "#b3b3b3"
        font.pixelSize: Math.max(1, Math.min(16, view.height / 8))
    }
}
