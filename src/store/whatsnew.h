#pragma once

// What arrived in the catalog since the user last looked at the home screen. A look is the
// home in view for a moment: it remembers the catalog's ids as they stand then, in the data
// folder. What the screens show as new stays as it was until the home leaves view, so the
// shelf does not vanish under the eyes reading it; from then on those songs are seen.

#include "catalog/song.h"
#include "library/userfiles.h"
#include "platform/clock.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

class AppStore;

class WhatsNew : public QObject {
    Q_OBJECT
    // Set by the home screen: it is on screen, not covered by another page or the player.
    Q_PROPERTY(bool homeInView READ homeInView WRITE setHomeInView NOTIFY homeInViewChanged)
    // How many of the new songs the user can play now (see offered): the library tab's count.
    Q_PROPERTY(int offeredCount READ offeredCount NOTIFY offeredCountChanged)

public:
    // Long enough that passing the home on the way to another tab is no look.
    static constexpr double lookSeconds = 2;

    WhatsNew(const AppStore &store, Clock &clock, const QString &path, QObject *parent = nullptr);
    ~WhatsNew() override;

    struct Found {
        QList<qsizetype> positions; // into the catalog, in its order
        QSet<qint64> ids;
    };
    // The songs of the catalog whose ids are not among those seen, each id once.
    static Found find(const QList<Song> &catalog, const QSet<qint64> &seen);

    // The new songs in catalog order (newest upload first), each once.
    const SongSlice &songs() const { return m_songs; }
    // Those of them the user can play now: offline, only the downloaded ones.
    SongSlice offered() const;
    int offeredCount() const { return m_offeredCount; }
    bool isNew(qint64 id) const { return m_ids.contains(id); }
    const QSet<qint64> &ids() const { return m_ids; }

    bool homeInView() const { return m_inView; }
    void setHomeInView(bool inView);

    // The store installed a catalog.
    void catalogChanged();
    // The catalog as it stands becomes the memory; nothing is new.
    void forget();

Q_SIGNALS:
    // The set of new songs changed.
    void changed();
    void homeInViewChanged();
    void offeredCountChanged();

private:
    void startLook();
    void recordLook();
    void remember();
    void recount();
    void recountOffered();

    const AppStore &m_store;
    Clock &m_clock;
    LastLookFile m_file;
    std::optional<QSet<qint64>> m_known; // the memory; none before the first catalog
    int m_knownVersion = -1;             // the catalog version the memory was taken from
    QSet<qint64> m_shownSince;           // what the screens tell new songs by
    bool m_inView = false;
    bool m_looked = false; // a look was recorded while the home is in view
    std::unique_ptr<Clock::Timer> m_lookTimer;
    SongSlice m_songs;
    QSet<qint64> m_ids;
    int m_offeredCount = 0;
};
