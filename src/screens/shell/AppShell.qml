import QtQuick
import QtQuick.Layouts
import Aurelin

// The application's frame: backdrop, the four tabs with their page stacks, the slot for the
// mini player, everything presented over the tabs, the splash while the catalog is empty, the
// toast, and the keyboard and mouse habits of a desktop player.
FocusScope {
    id: shell

    required property AppStore store
    required property Player player
    required property UIState ui

    // Slots the other screens fill.
    property Component miniPlayer: Component {
        MiniPlayer {
            player: shell.player
            ui: shell.ui
        }
    }
    property Component nowPlayingScreen: Component {
        NowPlayingView {
            store: shell.store
            player: shell.player
            ui: shell.ui
        }
    }
    // Both take what they were opened for once, and keep it while they slide away.
    property Component detailsSheet: Component {
        DetailsSheet {
            id: sheet
            store: shell.store
            player: shell.player
            ui: shell.ui
            Component.onCompleted: sheet.song = shell.ui.detailsSong
            // Opened again before it had slid away: the new song.
            Connections {
                target: shell.ui
                function onDetailsSongChanged() {
                    if (shell.ui.detailsSong !== null)
                        sheet.song = shell.ui.detailsSong
                }
            }
        }
    }
    property Component playlistPicker: Component {
        PlaylistPicker {
            id: picker
            store: shell.store
            ui: shell.ui
            Component.onCompleted: picker.songs = shell.ui.playlistPicker
            Connections {
                target: shell.ui
                function onPlaylistPickerChanged() {
                    if (shell.ui.playlistPicker !== null)
                        picker.songs = shell.ui.playlistPicker
                }
            }
        }
    }

    // The wide layout: sidebar, transport bar and the docked pane, over the same tabs.
    readonly property bool wide: shell.ui.wide
    readonly property bool paneShown: shell.wide && prefs.pane !== "" && WideLayout.paneFits(shell.width)
    // A shell made by its window is sized before its objects are handed over; it decides once
    // they are, on completion.
    onWidthChanged: if (shell.ui !== null) shell.ui.wide = WideLayout.isWide(shell.width, shell.ui.wide)
    Component.onCompleted: shell.ui.wide = WideLayout.isWide(shell.width, shell.ui.wide)

    // The sidebar and the transport bar are made the first time the window is wide, or ahead of
    // that a while after start-up, bit by bit between frames, and then kept: crossing the
    // breakpoint only shows or hides them, instead of making or deleting a few hundred items
    // within one frame.
    property bool wideMade: false
    onWideChanged: if (shell.wide) shell.wideMade = true
    Timer {
        interval: 3000
        running: !shell.wideMade && !shell.catalogEmpty
        onTriggered: shell.wideMade = true
    }

    readonly property var stacks: [homeStack, searchStack, libraryStack, settingsStack]
    readonly property TabStack currentStack: shell.stacks[shell.ui.tab]
    readonly property bool catalogEmpty: shell.store.songCount === 0

    // Closes what lies on top: a confirmation or prompt, then a sheet, the queue, the
    // now-playing screen, and last a pushed page. False when there was nothing to close.
    function closeTopmost() {
        const ui = shell.ui
        if (ui.confirmDeletePlaylist !== null) { ui.confirmDeletePlaylist = null; return true }
        if (ui.confirmReset) { ui.confirmReset = false; return true }
        if (ui.renamePlaylist !== null) { ui.renamePlaylist = null; return true }
        if (ui.newPlaylistFor !== null) { ui.newPlaylistFor = null; return true }
        if (ui.playlistPicker !== null) { ui.playlistPicker = null; return true }
        if (ui.detailsSong !== null) { ui.detailsSong = null; return true }
        if (ui.queueSheet) { ui.queueSheet = false; return true }
        if (ui.nowPlaying) { ui.nowPlaying = false; return true }
        return shell.currentStack.pop()
    }

    // A sidebar shortcut or playlist: its page alone over the library tab's root.
    function openFromSidebar(route) {
        shell.ui.tab = 2
        libraryStack.showOnly(route)
    }

    // The transport bar's pane switches. Where the pane does not fit, the full screen shows
    // the same: its queue sheet, or its lyrics beside the artwork.
    function togglePane(which) {
        if (WideLayout.paneFits(shell.width)) {
            prefs.togglePane(which)
            return
        }
        shell.ui.nowPlaying = true
        if (which === "queue")
            shell.ui.queueSheet = true
        else
            shell.ui.lyricsMode = true
    }

    WindowPrefs {
        id: prefs
        objectName: "windowPrefs"
        store: shell.store
    }

    // Ctrl+F: the search tab, its field focused once its page offers one.
    function openSearch() {
        shell.ui.tab = 1
        searchStack.ensureRoot()
        const page = searchStack.rootPage
        if (page && typeof page.focusSearchField === "function")
            page.focusSearchField()
    }

    Connections {
        target: shell.ui
        function onRouteRequested(route) { shell.currentStack.pushRoute(route) }
        function onBackRequested() { shell.closeTopmost() }
        function onTabRootRequested(tab) { shell.stacks[tab].popToRoot() }
        // The closed screen held the keyboard; the tabs take it back.
        function onNowPlayingChanged() {
            if (!shell.ui.nowPlaying)
                shell.currentStack.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    PlayerPictures {
        id: pictures
        player: shell.player
    }
    // The accent as each place draws it: it must stand out from the backdrop, which is made
    // from the same artwork.
    Binding { target: AccentLook; property: "accent"; value: shell.player.accent.a }
    Binding { target: AccentLook; property: "accentB"; value: shell.player.accent.b }
    Binding { target: AccentLook; property: "tone"; value: pictures.tone }

    VaultBackdrop {
        anchors.fill: parent
        backdrop: pictures.backdrop
    }

    RouteDestinations {
        id: destinations
        store: shell.store
        player: shell.player
        ui: shell.ui
    }

    Loader {
        id: sidebar
        objectName: "sidebarSlot"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: transportSlot.top
        active: shell.wide || shell.wideMade
        asynchronous: !shell.wide
        visible: shell.wide
        sourceComponent: Sidebar {
            store: shell.store
            ui: shell.ui
            collapsed: prefs.sidebarCollapsed
            shownRoute: libraryStack.currentPage && libraryStack.depth > 1 ? libraryStack.currentPage.route : null
            onRoutePicked: route => shell.openFromSidebar(route)
            onCollapseToggled: prefs.sidebarCollapsed = !prefs.sidebarCollapsed
        }
    }

    StackLayout {
        id: tabs
        anchors.left: shell.wide ? sidebar.right : parent.left
        anchors.right: shell.paneShown ? pane.left : parent.right
        anchors.top: parent.top
        anchors.bottom: shell.wide ? transportSlot.top : bottomBar.top
        currentIndex: shell.ui.tab

        TabStack {
            id: homeStack
            objectName: "homeStack"
            shown: shell.ui.tab === 0
            destinations: destinations
            rootComponent: Component {
                HomeView {
                    store: shell.store
                    player: shell.player
                    ui: shell.ui
                }
            }
        }
        TabStack {
            id: searchStack
            objectName: "searchStack"
            shown: shell.ui.tab === 1
            destinations: destinations
            rootComponent: Component {
                SearchView {
                    store: shell.store
                    player: shell.player
                    ui: shell.ui
                }
            }
        }
        TabStack {
            id: libraryStack
            objectName: "libraryStack"
            shown: shell.ui.tab === 2
            destinations: destinations
            rootComponent: Component {
                LibraryView {
                    store: shell.store
                    player: shell.player
                    ui: shell.ui
                }
            }
        }
        TabStack {
            id: settingsStack
            objectName: "settingsStack"
            shown: shell.ui.tab === 3
            destinations: destinations
            rootComponent: Component {
                SettingsView {
                    store: shell.store
                    player: shell.player
                    ui: shell.ui
                }
            }
        }
    }

    Loader {
        id: pane
        objectName: "paneSlot"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: transportSlot.top
        active: shell.paneShown
        visible: active
        sourceComponent: DockedPane {
            store: shell.store
            player: shell.player
            ui: shell.ui
            showing: prefs.pane
            keptWidth: prefs.paneWidth
            onShowRequested: which => prefs.pane = which
            onCloseRequested: prefs.pane = ""
            onWidthChosen: width => prefs.paneWidth = width
        }
    }

    Loader {
        id: transportSlot
        objectName: "transportSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: shell.wide ? implicitHeight : 0
        active: shell.wide || shell.wideMade
        asynchronous: !shell.wide
        visible: shell.wide
        sourceComponent: TransportBar {
            store: shell.store
            player: shell.player
            ui: shell.ui
            pane: shell.paneShown ? prefs.pane : ""
            onPaneToggled: which => shell.togglePane(which)
        }
    }

    Column {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !shell.wide

        // The mini player, while a song is loaded.
        Loader {
            objectName: "miniPlayerSlot"
            width: parent.width
            active: shell.player.hasCurrent && shell.miniPlayer !== null
            sourceComponent: shell.miniPlayer
            visible: active
        }
        TabBarView {
            objectName: "tabBar"
            width: parent.width
            ui: shell.ui
            store: shell.store
            // A page that scrolls says so through its scrolledDown property.
            minimised: shell.currentStack.currentPage !== null && shell.currentStack.currentPage.scrolledDown === true
        }
    }

    CoverHost {
        anchors.fill: parent
        open: shell.ui.nowPlaying
        content: shell.nowPlayingScreen
    }
    SheetHost {
        objectName: "detailsHost"
        anchors.fill: parent
        scene: shell
        open: shell.ui.detailsSong !== null
        content: shell.detailsSheet
        onDismissed: shell.ui.detailsSong = null
    }
    SheetHost {
        objectName: "pickerHost"
        anchors.fill: parent
        scene: shell
        open: shell.ui.playlistPicker !== null
        offersMedium: true
        content: shell.playlistPicker
        onDismissed: shell.ui.playlistPicker = null
    }

    Loader {
        objectName: "newPlaylistPrompt"
        anchors.fill: parent
        active: shell.ui.newPlaylistFor !== null
        sourceComponent: PromptDialog {
            title: "new playlist"
            acceptText: "create"
            onAccepted: text => Shell.createPlaylist(shell.store, shell.ui, text)
            onCancelled: shell.ui.newPlaylistFor = null
        }
    }
    Loader {
        objectName: "renamePlaylistPrompt"
        anchors.fill: parent
        active: shell.ui.renamePlaylist !== null
        sourceComponent: PromptDialog {
            title: "rename playlist"
            acceptText: "rename"
            onAccepted: text => Shell.renamePlaylist(shell.store, shell.ui, text)
            onCancelled: shell.ui.renamePlaylist = null
        }
    }
    Loader {
        objectName: "resetConfirmation"
        anchors.fill: parent
        active: shell.ui.confirmReset
        sourceComponent: ConfirmDialog {
            title: "reset app data?"
            message: "likes, playlists, history, downloads and settings on this computer will be cleared."
            actionText: "reset"
            onConfirmed: {
                shell.store.resetAppData()
                shell.ui.confirmReset = false
            }
            onDismissed: shell.ui.confirmReset = false
        }
    }
    Loader {
        objectName: "deletePlaylistConfirmation"
        anchors.fill: parent
        active: shell.ui.confirmDeletePlaylist !== null
        sourceComponent: ConfirmDialog {
            title: "delete playlist?"
            actionText: "delete"
            onConfirmed: {
                const route = Routes.playlist(String(shell.ui.confirmDeletePlaylist.id))
                Shell.deletePlaylist(shell.store, shell.ui)
                for (const stack of shell.stacks)
                    stack.closeRoute(route)
            }
            onDismissed: shell.ui.confirmDeletePlaylist = null
        }
    }

    SplashView {
        objectName: "splash"
        anchors.fill: parent
        store: shell.store
        shown: shell.catalogEmpty
    }

    // Beside the shell rather than in it, so its glass can show all of the shell blurred.
    ToastLayer {
        parent: shell.parent
        anchors.fill: shell
        z: shell.z + 1
        scene: shell
        store: shell.store
    }

    // The mouse's back button goes back wherever the pointer is. An area over everything that
    // takes that button alone: lists beneath would otherwise swallow its press.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: shell.closeTopmost()
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: shell.closeTopmost()
    }
    Shortcut {
        sequence: "Space"
        onActivated: shell.player.togglePlayPause()
    }
    Shortcut {
        sequence: StandardKey.Find
        onActivated: shell.openSearch()
    }
    // Volume keys, anywhere in the window but a text field: there M is a letter, and the arrows
    // belong to the field too.
    readonly property bool typing: {
        const item = shell.Window.activeFocusItem
        return item !== null && item.cursorPosition !== undefined
    }
    Shortcut {
        objectName: "volumeUpKey"
        sequence: "Ctrl+Up"
        enabled: !shell.typing
        onActivated: shell.player.stepVolume(1)
    }
    Shortcut {
        objectName: "volumeDownKey"
        sequence: "Ctrl+Down"
        enabled: !shell.typing
        onActivated: shell.player.stepVolume(-1)
    }
    Shortcut {
        objectName: "muteKey"
        sequence: "M"
        enabled: !shell.typing
        onActivated: shell.player.toggleMute()
    }
    Shortcut { sequence: "Ctrl+1"; onActivated: shell.ui.tab = 0 }
    Shortcut { sequence: "Ctrl+2"; onActivated: shell.ui.tab = 1 }
    Shortcut { sequence: "Ctrl+3"; onActivated: shell.ui.tab = 2 }
    Shortcut { sequence: "Ctrl+4"; onActivated: shell.ui.tab = 3 }
    Shortcut {
        sequence: StandardKey.Back
        onActivated: shell.closeTopmost()
    }
}
