import QtQuick.Controls

// The material label, unchanged.
Label { }
