import QtQuick

// The setup page of the step "tour"; its texts are that step's in resource/setup/setup.json.
InfoView {
    step_key: "tour"
}
