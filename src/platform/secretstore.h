#pragma once

// The platform's password store behind a small interface, so the fallback rules built on top
// of it can be driven in tests by a store that refuses on demand.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

enum class SecretStatus {
    Ok,
    NotFound, // the store answered and holds no such item
    Refused,  // the store failed, is absent, or did not answer in time
};

struct SecretLookup {
    SecretStatus status = SecretStatus::Refused;
    QByteArray data; // the item's bytes when status is Ok
};

// Generic passwords addressed by service and account. Every call returns within a bounded time.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretLookup lookup(const QString &service, const QString &account) = 0;
    // Ok when the item is gone afterwards, NotFound when there was none, Refused otherwise.
    virtual SecretStatus remove(const QString &service, const QString &account) = 0;
    // Ok or Refused. An existing item with the same service and account is replaced.
    virtual SecretStatus add(const QString &service, const QString &account, const QByteArray &data) = 0;
};

// The session's Secret Service. A locked keyring can sit on an unlock prompt nobody sees, so
// each call gives up after `deadline` and counts as refused. After such a time-out the store
// refuses at once for `quietPeriod`, so a burst of calls costs one wait, not one per call.
// Calls must come from one thread at a time.
class SecretServiceStore : public SecretStore {
public:
    explicit SecretServiceStore(std::chrono::milliseconds deadline = std::chrono::milliseconds(2000),
                                std::chrono::milliseconds quietPeriod = std::chrono::seconds(30));
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore &) = delete;
    SecretServiceStore &operator=(const SecretServiceStore &) = delete;

    SecretLookup lookup(const QString &service, const QString &account) override;
    SecretStatus remove(const QString &service, const QString &account) override;
    SecretStatus add(const QString &service, const QString &account, const QByteArray &data) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
