import QtQuick

// The setup page of the step "for_pit_crew"; its texts are that step's in resource/setup/setup.json.
InfoView {
    step_key: "for_pit_crew"
}
