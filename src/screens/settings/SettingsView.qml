import QtQuick
import QtQuick.Layouts
import Aurelin

// The settings tab: one scrolling page of seven sections. The page keeps only its text
// fields; every switch shows the stored value and every button hands its work to the store.
Flickable {
    id: view

    required property AppStore store
    required property Player player
    required property UIState ui
    property var route
    readonly property bool scrolledDown: view.contentY > 24
    // How an address is opened; an address no browser took is reported.
    property var openURL: url => opener.open(url)

    objectName: "settingsView"
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    SettingsPage {
        id: page
        store: view.store
        player: view.player
        onOpenRequested: url => view.openURL(url)
    }

    LinkOpener {
        id: opener
        objectName: "linkOpener"
        onFailed: view.store.showToast("no browser could open the link", "err")
    }

    Component.onCompleted: page.fill()

    Column {
        id: column
        x: 16
        width: view.width - 32
        topPadding: 56
        spacing: 14

        Text {
            text: "settings"
            color: Theme.ink
            font.pixelSize: 32
            font.family: Typefaces.rounded
            font.weight: Font.Bold
        }

        SettingsSection {
            width: column.width
            title: "offline mode"
            SettingsRow {
                title: "only show downloaded tracks"
                subtitle: "when you go offline, you'll only be able to play the music you've downloaded"
                SettingSwitch {
                    objectName: "offlineSwitch"
                    Accessible.name: "only show downloaded tracks"
                    checked: page.offlineOnly
                    onToggled: page.setOfflineOnly(checked)
                }
            }
        }

        SettingsSection {
            width: column.width
            title: "playback"
            SettingsRow {
                title: "shuffle"
                subtitle: "mix up the order of whatever you play"
                SettingSwitch {
                    objectName: "shuffleSwitch"
                    Accessible.name: "shuffle"
                    checked: view.player.shuffle
                    onToggled: page.setShuffle(checked)
                }
            }
            SettingsRow {
                title: "repeat"
                subtitle: "loop the queue, or just the current track"
                SegmentedPicker {
                    objectName: "repeatPicker"
                    width: 150
                    segments: ["off", "all", "one"]
                    value: view.player.repeatMode
                    onPicked: value => page.setRepeatMode(value)
                }
            }
        }

        SettingsSection {
            width: column.width
            title: "library"
            SettingsRow {
                title: "catalog"
                subtitle: page.catalogLine
                GlassButton {
                    objectName: "syncButton"
                    symbol: "arrow.triangle.2.circlepath"
                    text: view.store.loading ? "syncing" : "sync"
                    font.pixelSize: 13
                    enabled: !view.store.loading
                    onClicked: page.sync()
                }
            }
            SettingsRow {
                title: "reset app data"
                subtitle: "clears likes, playlists, history, downloads and settings on this computer"
                GlassButton {
                    objectName: "resetButton"
                    symbol: "trash"
                    text: "reset"
                    destructive: true
                    font.pixelSize: 13
                    onClicked: view.ui.confirmReset = true
                }
            }
        }

        SettingsSection {
            width: column.width
            title: "lyrics"
            SettingsRow {
                title: "offline lyrics"
                subtitle: page.lyricsLine
                GlassButton {
                    objectName: "lyricsButton"
                    symbol: "arrow.triangle.2.circlepath"
                    text: view.store.lyricsBusy ? "refreshing" : "refresh"
                    font.pixelSize: 13
                    enabled: !view.store.lyricsBusy
                    onClicked: page.refreshLyrics()
                }
            }
        }

        SettingsSection {
            id: discordSection
            width: column.width
            title: "discord"
            SettingsRow {
                title: "show what i'm playing on discord"
                subtitle: "status: " + page.discordStatus
                SettingSwitch {
                    objectName: "discordSwitch"
                    Accessible.name: "show what i'm playing on discord"
                    checked: page.discordEnabled
                    onToggled: page.setDiscordEnabled(checked)
                }
            }
            HelpText {
                text: "the card goes to the discord app on this computer, so nothing needs signing in. keep the app running and the card shows up by itself."
            }
            RowLayout {
                width: parent.width
                spacing: 10
                SettingsField {
                    objectName: "discordAppIdField"
                    Layout.fillWidth: true
                    placeholderText: "application id"
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: page.dcAppId
                    onTextEdited: page.dcAppId = text
                }
                GlassButton {
                    objectName: "discordSaveButton"
                    text: "save"
                    font.pixelSize: 13
                    onClicked: page.saveDiscord()
                }
            }
            HelpText {
                text: page.discordNote
            }

            // The gateway route, folded away: it needs the account token and breaks Discord's
            // terms for user accounts, so it is only ever the user's explicit choice.
            Item {
                objectName: "discordAdvanced"
                width: parent.width
                height: 30
                Accessible.role: Accessible.Button
                Accessible.name: "advanced"
                Accessible.onPressAction: advanced.open = !advanced.open
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    GroupTitle {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "advanced"
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: advanced.open ? "chevron.up" : "chevron.down"
                        size: 14
                        color: Theme.ink2
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: advanced.open = !advanced.open
                }
            }
            Column {
                id: advanced
                property bool open: page.discordUseGateway
                visible: advanced.open
                width: parent.width
                spacing: 10

                HelpText {
                    objectName: "discordWarning"
                    color: Theme.bad
                    text: "signing in with your account token breaks discord's terms for user accounts and can get the account banned. use it only if the discord app can't run on this computer."
                }
                GroupTitle {
                    text: "account token"
                }
                SettingsField {
                    objectName: "discordTokenField"
                    width: parent.width
                    secret: true
                    monospace: true
                    placeholderText: "paste your token"
                    text: page.dcToken
                    onTextEdited: page.dcToken = text
                }
                SettingsRow {
                    title: "sign in with my token instead"
                    subtitle: "the token stays in this computer's keyring and goes to discord only"
                    SettingSwitch {
                        objectName: "discordGatewaySwitch"
                        Accessible.name: "sign in with my token instead"
                        checked: page.discordUseGateway
                        onToggled: page.setDiscordUseGateway(checked)
                    }
                }
            }
        }

        SettingsSection {
            width: column.width
            title: "last.fm"
            SettingsRow {
                title: "scrobble to last.fm"
                subtitle: "status: " + page.lastfmStatus + (page.lastfmWaiting !== "" ? " · " + page.lastfmWaiting : "")
                SettingSwitch {
                    objectName: "lastfmSwitch"
                    Accessible.name: "scrobble to last.fm"
                    checked: page.lastfmEnabled
                    onToggled: page.setLastfmEnabled(checked)
                }
            }
            GroupTitle {
                text: "api key & shared secret"
            }
            HelpText {
                text: page.lastfmNote
            }
            SettingsField {
                objectName: "lastfmKeyField"
                width: parent.width
                placeholderText: "api key"
                text: page.lfKey
                onTextEdited: page.lfKey = text
            }
            SettingsField {
                objectName: "lastfmSecretField"
                width: parent.width
                secret: true
                placeholderText: "shared secret"
                text: page.lfSecret
                onTextEdited: page.lfSecret = text
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: page.lastfmButtons
                    GlassButton {
                        required property var modelData
                        objectName: "lastfmButton:" + modelData.key
                        text: modelData.label
                        symbol: modelData.icon
                        prominent: modelData.prominent
                        enabled: modelData.enabled
                        font.pixelSize: 13
                        onClicked: page.lastfmAction(modelData.key)
                    }
                }
            }
        }

        SettingsSection {
            width: column.width
            title: "about"
            SettingsRow {
                title: "Aurelin"
                subtitle: page.versionLine
            }
            SettingsRow {
                title: "source"
                subtitle: page.sourceLine
                GlassButton {
                    objectName: "sourceButton"
                    symbol: "arrow.up.right"
                    text: "open"
                    font.pixelSize: 13
                    onClicked: page.openLink("site")
                }
            }
            SettingsRow {
                title: "discord"
                subtitle: "bugs, requests, or just to hang out"
                GlassButton {
                    objectName: "communityButton"
                    symbol: "arrow.up.right"
                    text: "join"
                    font.pixelSize: 13
                    onClicked: page.openLink("community")
                }
            }
        }

        // Room to scroll the last section above the mini player and the tab bar.
        Item {
            width: 1
            height: 110
        }
    }

    component HelpText: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        linkColor: Theme.ink
        onLinkActivated: link => view.openURL(link)
        HoverHandler {
            cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        color: Theme.ink2
        font.pointSize: Theme.points(11.5)
    }
    component GroupTitle: Text {
        color: Theme.ink
        font.pointSize: Theme.points(13)
        font.weight: Font.DemiBold
    }
}
