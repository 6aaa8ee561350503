import QtQuick

// The setup page of the step "intro"; its texts are that step's in resource/setup/setup.json.
InfoView {
    step_key: "intro"
}
