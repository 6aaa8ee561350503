import QtQuick

// A competitor row with a third hidden button that uploads a log for the competitor.
DeviceViewItem {
    show_upload_button: true
}
