import QtQuick
import Aurelin

// The one place that maps a route to its page. A page gets the route it was opened for and the
// store, player and UI state; pushed pages leave room at the top left for the back button.
QtObject {
    id: destinations

    required property AppStore store
    required property Player player
    required property UIState ui

    // One page draws all six lists; the model behind it turns the route into its songs,
    // texts and menus.
    function componentFor(route) {
        switch (route.name) {
        case "cat":
        case "playlist":
        case "era":
        case "recent":
        case "liked":
        case "downloads":
            return destinations.trackListPage
        }
        return null
    }

    property Component trackListPage: Component {
        TrackListPage {
            store: destinations.store
            player: destinations.player
            ui: destinations.ui
        }
    }
}
