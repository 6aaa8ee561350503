import QtQuick

// The Customize Channel dialog's "Alerts" tab: the alert rule editor of the channel.
AlertRulesView {
    objectName: "channel_alerts_editor"
}
