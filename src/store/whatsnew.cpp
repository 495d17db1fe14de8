#include "store/whatsnew.h"

#include "library/library.h"
#include "store/appstore.h"

WhatsNew::WhatsNew(const AppStore &store, Clock &clock, const QString &path, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_file(path) {
    // A damaged file counts as no memory: the next catalog is taken as seen, and the file is
    // moved aside before it is replaced.
    if (auto look = m_file.load()) {
        m_known = QSet<qint64>(look->ids.cbegin(), look->ids.cend());
        m_shownSince = *m_known;
    }
    recount();
    // Offline, only downloaded songs count; going offline or downloading one changes the count.
    connect(&m_store, &AppStore::settingsChanged, this, &WhatsNew::recountOffered);
    connect(&m_store, &AppStore::libChanged, this, &WhatsNew::recountOffered);
}

WhatsNew::~WhatsNew() = default;

SongSlice WhatsNew::offered() const {
    if (!m_store.settings().offlineOnly) return m_songs;
    const auto &downloads = m_store.lib().downloads;
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < m_songs.size(); ++i)
        if (downloads.contains(songKey(m_songs.at(i).id()))) kept.append(m_songs.positions().at(i));
    return SongSlice(m_songs.all(), std::move(kept));
}

void WhatsNew::setHomeInView(bool inView) {
    if (m_inView == inView) return;
    m_inView = inView;
    if (m_inView) {
        startLook();
    } else {
        m_lookTimer.reset();
        if (m_looked) {
            m_looked = false;
            m_shownSince = m_known.value_or(QSet<qint64>());
            recount();
        }
    }
    Q_EMIT homeInViewChanged();
}

void WhatsNew::catalogChanged() {
    // The first catalog ever held is where the memory starts: nothing in it is news.
    if (!m_known && !m_store.songs().isEmpty()) {
        remember();
        m_shownSince = *m_known;
    }
    recount();
    // What the sync brought must be in view for a moment too before it counts as seen.
    if (m_inView) startLook();
}

void WhatsNew::forget() {
    m_known.reset();
    m_shownSince.clear();
    m_looked = false;
    if (!m_store.songs().isEmpty()) {
        remember();
        m_shownSince = *m_known;
    }
    recount();
}

void WhatsNew::startLook() {
    m_lookTimer = m_clock.singleShot(lookSeconds, [this] { recordLook(); });
}

void WhatsNew::recordLook() {
    m_lookTimer.reset();
    // An empty catalog (a first sync that failed) must not make the whole vault news later.
    if (m_store.songs().isEmpty()) return;
    m_looked = true;
    if (m_knownVersion != m_store.catalogVersion()) remember();
}

void WhatsNew::remember() {
    const QList<Song> &songs = m_store.songs();
    QList<qint64> ids;
    ids.reserve(songs.size());
    for (const Song &song : songs)
        ids.append(song.id());
    m_known = QSet<qint64>(ids.cbegin(), ids.cend());
    m_knownVersion = m_store.catalogVersion();
    // A failed write leaves the memory in this run authoritative, as for the other user files.
    m_file.save(LastLook{std::move(ids)});
}

WhatsNew::Found WhatsNew::find(const QList<Song> &catalog, const QSet<qint64> &seen) {
    Found found;
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        const qint64 id = catalog.at(i).id();
        if (seen.contains(id) || found.ids.contains(id)) continue;
        found.ids.insert(id);
        found.positions.append(i);
    }
    return found;
}

void WhatsNew::recount() {
    const QList<Song> &songs = m_store.songs();
    // Without a memory nothing is new.
    Found found = m_known ? find(songs, m_shownSince) : Found{};
    m_songs = SongSlice(songs, std::move(found.positions));
    if (found.ids == m_ids) return;
    m_ids = std::move(found.ids);
    Q_EMIT changed();
    recountOffered();
}

void WhatsNew::recountOffered() {
    const int count = int(offered().size());
    if (count == m_offeredCount) return;
    m_offeredCount = count;
    Q_EMIT offeredCountChanged();
}
