#pragma once

// The user's tokens and keys, by name: kept in the platform secret store, with a file in the
// data folder holding only the names the store last refused to take. No cache, no state of
// its own beyond where to look.

#include <QMap>
#include <QString>
#include <optional>

class SecretStore;

class Secrets {
public:
    // The service every item is filed under; the item's account is the secret's name.
    static QString service();
    // The fallback file inside a data folder.
    static QString fallbackPath(const QString &dataFolder);

    Secrets(SecretStore &store, QString dataFolder);

    // Where a change ended up.
    enum class Write {
        Stored,   // the platform store took it
        Recorded, // the store refused it; the file keeps it until settle()
        Lost,     // neither took it: nothing will hand it over later
    };

    // Never fails: "" when there is no value.
    QString readSecret(const QString &name) const;
    // An empty value removes the secret. The store is asked first, the file holds what it
    // refuses (a removal as an empty entry) until settle().
    Write write(const QString &name, const QString &value) const;
    // True when the platform store took the change.
    bool writeSecret(const QString &name, const QString &value) const {
        return write(name, value) == Write::Stored;
    }
    // Hands the store what the file keeps for it; true when nothing is left waiting. Touches
    // the store only when something waits.
    bool settle() const;

private:
    bool putInStore(const QString &name, const QString &value) const;
    std::optional<QMap<QString, QString>> readFallback() const;

    SecretStore &m_store;
    QString m_dataFolder;
};
