import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window
    width: 430
    height: 932
    visible: true
    title: "aurelin"
    color: Theme.bg
}
