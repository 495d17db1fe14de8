/*
 * Chains a demo vault process, an HTTP fetch and a cache write into one blocking call whose 0 or 1
 * the catalog benchmark's child process returns as its exit status.
 */
#include "catalogfetch.h"

#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "fakes/demovaultprocess.h"
#include "platform/net/qthttpclient.h"

#include <QCoro/QCoroTask>
#include <cstdio>

int fetchCatalogTo(int tracks, const QString &path, double fetchedAt) {
    DemoVaultProcess vault({QStringLiteral("--tracks"), QString::number(tracks)}, 120000);
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    net::QtHttpClient http;
    // The endpoints come from the running vault's profile, so this must follow the isRunning
    // check.
    VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
    auto task = api.fetchAll();
    // Spins an event loop until the coroutine finishes, so a Qt application object must already
    // exist.
    auto result = QCoro::waitFor(task);
    if (!result) {
        std::fprintf(stderr, "bench: fetch failed: %s\n", qPrintable(result.error().description));
        return 1;
    }
    return writeCatalogCache(path, CatalogCache{fetchedAt, result.value()}) ? 0 : 1;
}
