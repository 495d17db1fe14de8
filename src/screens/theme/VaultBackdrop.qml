import QtQuick
import Aurelin

// The ambient background of the screens that sit in front of the player: it shows the
// player's current backdrop picture.
AmbientBackground {
    property url backdrop

    source: backdrop
}
