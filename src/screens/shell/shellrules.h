#pragma once

// The rules of the shell's own texts and prompts, kept apart from the drawing so they can be
// tested as tables.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppStore;
class UIState;

namespace shell {

// The name a new playlist gets from the prompt's text: trimmed of spaces and tabs, or
// "my playlist #<existing + 1>" when nothing is left.
QString newPlaylistName(const QString &text, int existingPlaylists);
// The new name the rename prompt's text asks for; nothing (keep the name) when it is blank.
std::optional<QString> renamedPlaylistName(const QString &text);

// The splash screen's status line.
QString splashStatus(const QString &loadError, int songCount, int loadProgress);
// Whether the splash screen offers "try again".
bool splashOffersRetry(const QString &loadError, bool loading);

// "create": makes the playlist for the prompt's songs, says so, closes the prompt.
void createPlaylistFromPrompt(AppStore &store, UIState &ui, const QString &text);
// "rename": renames unless the text is blank, closes the prompt either way.
void renamePlaylistFromPrompt(AppStore &store, UIState &ui, const QString &text);
// "delete" in the confirmation: removes the playlist, says so in a toast, closes the
// confirmation.
void deletePlaylistFromConfirmation(AppStore &store, UIState &ui);

} // namespace shell

// The rules above for the shell's QML.
class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString splashStatus(const QString &loadError, int songCount, int loadProgress) const {
        return shell::splashStatus(loadError, songCount, loadProgress);
    }
    Q_INVOKABLE bool splashOffersRetry(const QString &loadError, bool loading) const {
        return shell::splashOffersRetry(loadError, loading);
    }
    Q_INVOKABLE void createPlaylist(QObject *store, QObject *ui, const QString &text) const;
    Q_INVOKABLE void renamePlaylist(QObject *store, QObject *ui, const QString &text) const;
    Q_INVOKABLE void deletePlaylist(QObject *store, QObject *ui) const;
};
