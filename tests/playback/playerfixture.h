#pragma once

// A player on the fake audio player and media controls, with a store holding a small catalog
// of songs 1..n (three minutes each, media under https://media.test/songs/<id>.mp3).

#include "store/appstore.h"
#include "fakes/fakeaudioplayer.h"
#include "fakes/fakehttpclient.h"
#include "playback/player.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <memory>

namespace fixture {

inline const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

inline Song song(qint64 id, qint64 dur = 180, std::optional<QString> era = std::nullopt) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("song ") + QString::number(id));
    s.setNm(s.title());
    s.setAuthor(QStringLiteral("someone"));
    s.setPath(QString::number(id) + QStringLiteral(".mp3"));
    s.setCat(QStringLiteral("misc"));
    s.setDur(dur);
    s.setEra(era.value_or(QString()));
    return s;
}

inline QList<Song> songs(qint64 from, qint64 to) {
    QList<Song> list;
    for (qint64 id = from; id <= to; ++id)
        list.append(song(id));
    return list;
}

inline QString replaceOf(qint64 id) {
    return QStringLiteral("replace https://media.test/songs/") + QString::number(id) + QStringLiteral(".mp3");
}

struct Rig {
    QTemporaryDir dir;
    ManualClock clock;
    fakes::FakeHttpClient http;
    VaultAPI api{http, endpoints};
    std::unique_ptr<AppStore> store;
    fakes::FakeAudioPlayer av;
    fakes::FakeMediaControls controls;
    std::unique_ptr<Player> player;

    explicit Rig(const QList<Song> &catalog = songs(1, 20), bool withControls = true) {
        store = std::make_unique<AppStore>(api, clock, dir.path());
        store->applyCatalog(catalog, clock.now());
        player = std::make_unique<Player>(av, withControls ? &controls : nullptr, clock);
        player->setStore(store.get());
        player->setRandomSeed(7);
    }
    ~Rig() {
        player.reset();
        store.reset();
        // Library writes may still be on the pool; let them land before the folder goes.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Starts the songs from..to as a queue at the given index and forgets the calls so far.
    void start(qint64 from, qint64 to, int index) {
        player->play(songs(from, to), index, QStringLiteral("list"));
        av.clearCalls();
    }
};

} // namespace fixture
