#pragma once

// The user's tokens and keys, by name: kept in the platform secret store, with a file in the
// data folder holding only the names the store last refused to take. No cache, no state of
// its own beyond where to look.

#include <QString>

class SecretStore;

class Secrets {
public:
    // The service every item is filed under; the item's account is the secret's name.
    static QString service();
    // The fallback file inside a data folder.
    static QString fallbackPath(const QString &dataFolder);

    Secrets(SecretStore &store, QString dataFolder);

    // Never fails: "" when there is no value.
    QString readSecret(const QString &name) const;
    // Never fails: an empty value removes the secret.
    void writeSecret(const QString &name, const QString &value) const;

private:
    SecretStore &m_store;
    QString m_dataFolder;
};
