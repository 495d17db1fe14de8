import QtQuick
import Aurelin

// The one place that maps a route to its page. A page gets the route it was opened for and the
// store, player and UI state; pushed pages leave room at the top left for the back button.
QtObject {
    id: destinations

    required property AppStore store
    required property Player player
    required property UIState ui

    function componentFor(route) {
        switch (route.name) {
        case "cat": return destinations.catPage
        case "playlist": return destinations.playlistPage
        case "era": return destinations.eraPage
        case "recent": return destinations.recentPage
        case "liked": return destinations.likedPage
        case "downloads": return destinations.downloadsPage
        }
        return null
    }

    // The list pages are filled in by the browsing screens; until then each shows its heading.
    property Component catPage: Component {
        PlaceholderPage { title: route ? route.payload : "" }
    }
    property Component playlistPage: Component {
        PlaceholderPage { title: "playlist" }
    }
    property Component eraPage: Component {
        PlaceholderPage { title: route ? route.payload : "" }
    }
    property Component recentPage: Component {
        PlaceholderPage { title: "recently played" }
    }
    property Component likedPage: Component {
        PlaceholderPage { title: "liked songs" }
    }
    property Component downloadsPage: Component {
        PlaceholderPage { title: "downloads" }
    }
}
