/*
 * Keeps secrets in a hash keyed by service and account, which a test can fill and read directly.
 * The two refusal flags are looked at on each call, so they can be switched midway.
 */
#pragma once

// An in-memory secret store that refuses on demand.

#include "platform/secretstore.h"

#include <QHash>
#include <QPair>

class FakeSecretStore : public SecretStore {
public:
    using Key = QPair<QString, QString>; // service, account

    QHash<Key, QByteArray> items;
    bool refuseAdds = false;
    bool refuseAll = false; // lookups and removals too, as with no store at all
    int adds = 0;

    SecretLookup lookup(const QString &service, const QString &account) override {
        if (refuseAll) return {SecretStatus::Refused, {}};
        const auto it = items.constFind({service, account});
        if (it == items.cend()) return {SecretStatus::NotFound, {}};
        return {SecretStatus::Ok, *it};
    }

    SecretStatus remove(const QString &service, const QString &account) override {
        if (refuseAll) return SecretStatus::Refused;
        return items.remove({service, account}) ? SecretStatus::Ok : SecretStatus::NotFound;
    }

    SecretStatus add(const QString &service, const QString &account, const QByteArray &data) override {
        // Counted before the refusal check, so refused attempts are included.
        ++adds;
        if (refuseAll || refuseAdds) return SecretStatus::Refused;
        // An existing item under the same key is overwritten and still reported as Ok.
        items.insert({service, account}, data);
        return SecretStatus::Ok;
    }
};
