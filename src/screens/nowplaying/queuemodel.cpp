#include "queuemodel.h"

#include "nowplayingtext.h"
#include "playback/offlinerule.h"
#include "playback/player.h"
#include "store/appstore.h"

#include <algorithm>

namespace {

const QString nowPlayingKey = QStringLiteral("now playing");
const QString nextUpKey = QStringLiteral("next up");

qsizetype commonPrefix(const QList<qint64> &a, const QList<qint64> &b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a.at(n) == b.at(n))
        ++n;
    return n;
}

// Counted from the end, never reaching into the first `taken` entries of either list.
qsizetype commonSuffix(const QList<qint64> &a, const QList<qint64> &b, qsizetype taken) {
    const qsizetype most = std::min(a.size(), b.size()) - taken;
    qsizetype n = 0;
    while (n < most && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

// A new list started, or shuffle dealt the queue anew: nothing of the old order is left at
// either end, so there is no row-by-row story to tell.
bool replacedOutright(const QList<qint64> &before, const QList<qint64> &after) {
    if (before.isEmpty() || after.isEmpty() || before == after) return false;
    return before.first() != after.first() && before.last() != after.last();
}

} // namespace

QueueModel::QueueModel(QObject *parent) : QAbstractListModel(parent) {}

void QueueModel::setPlayer(Player *player) {
    if (m_player == player) return;
    m_player = player;
    rebind();
    Q_EMIT inputsChanged();
}

void QueueModel::setStore(AppStore *store) {
    if (m_store == store) return;
    m_store = store;
    rebind();
    Q_EMIT inputsChanged();
}

void QueueModel::rebind() {
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_player) {
        for (auto signal : {&Player::queueChanged, &Player::qIndexChanged, &Player::currentChanged})
            m_connections << connect(m_player, signal, this, &QueueModel::sync);
    }
    if (AppStore *store = m_store ? m_store.get() : m_player ? m_player->store() : nullptr) {
        // A refreshed catalog may rename songs or learn ones the queue held unknown.
        m_connections << connect(store, &AppStore::songsChanged, this, [this] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SongIdRole, NameRole, SubRole});
        });
        // Going offline, or a download landing, changes which entries would play.
        for (auto signal : {&AppStore::settingsChanged, &AppStore::libChanged})
            m_connections << connect(store, signal, this, [this] {
                if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {AvailableRole});
            });
    }
    resetTo(read());
}

QueueModel::Snapshot QueueModel::read() const {
    Snapshot s;
    if (!m_player) return s;
    s.queue = m_player->queue();
    s.now = m_player->current();
    s.nowIndex = m_player->qIndex();
    s.base = std::max(m_player->qIndex() + 1, 0);
    s.next = s.queue.mid(std::min<qsizetype>(s.base, s.queue.size()));
    return s;
}

void QueueModel::resetTo(Snapshot snapshot) {
    beginResetModel();
    m_queue = std::move(snapshot.queue);
    m_hasNow = snapshot.now.has_value();
    m_now = std::move(snapshot.now);
    m_nowIndex = snapshot.nowIndex;
    m_base = snapshot.base;
    m_next = std::move(snapshot.next);
    endResetModel();
    Q_EMIT countChanged();
}

void QueueModel::sync() {
    Snapshot s = read();
    const bool sameNow = m_now.has_value() == s.now.has_value() &&
                         (!m_now || (m_now->id() == s.now->id() && m_now->sameFields(*s.now)));
    if (sameNow && s.nowIndex == m_nowIndex && s.base == m_base && s.next == m_next) {
        m_queue = s.queue;
        return;
    }
    if (replacedOutright(m_queue, s.queue)) {
        resetTo(std::move(s));
        return;
    }
    const int countBefore = rowCount();
    const QString headingBefore = nextUpHeading();

    const bool hasNow = s.now.has_value();
    if (hasNow != m_hasNow) {
        if (hasNow)
            beginInsertRows({}, 0, 0);
        else
            beginRemoveRows({}, 0, 0);
        m_hasNow = hasNow;
        m_now = s.now;
        m_nowIndex = s.nowIndex;
        if (hasNow)
            endInsertRows();
        else
            endRemoveRows();
    } else if (hasNow && (!sameNow || s.nowIndex != m_nowIndex)) {
        m_now = s.now;
        m_nowIndex = s.nowIndex;
        Q_EMIT dataChanged(index(0), index(0));
    } else {
        m_now = s.now;
        m_nowIndex = s.nowIndex;
    }

    syncNextUp(s.next, s.base);
    m_queue = s.queue;
    if (rowCount() != countBefore || nextUpHeading() != headingBefore) Q_EMIT countChanged();
}

void QueueModel::syncNextUp(const QList<qint64> &next, int base) {
    const QList<qint64> old = m_next;
    const int oldBase = m_base;
    const int off = firstNextUpRow();
    const qsizetype p = commonPrefix(old, next);
    const qsizetype s = commonSuffix(old, next, p);
    const int oldMid = int(old.size() - p - s);
    const int newMid = int(next.size() - p - s);
    const int first = off + int(p);

    const auto take = [&] {
        m_next = next;
        m_base = base;
    };
    if (oldMid == 0 && newMid == 0) {
        take();
    } else if (newMid == 0) {
        beginRemoveRows({}, first, first + oldMid - 1);
        take();
        endRemoveRows();
    } else if (oldMid == 0) {
        beginInsertRows({}, first, first + newMid - 1);
        take();
        endInsertRows();
    } else if (oldMid == newMid && oldMid > 1) {
        const int n = oldMid;
        const bool down = next.at(p + n - 1) == old.at(p) && next.mid(p, n - 1) == old.mid(p + 1, n - 1);
        const bool up = next.at(p) == old.at(p + n - 1) && next.mid(p + 1, n - 1) == old.mid(p, n - 1);
        if (down || up) {
            // One row dragged past the others. Moving down, the destination is the row it
            // lands before in the list as it was.
            const int from = down ? first : first + n - 1;
            beginMoveRows({}, from, from, {}, down ? first + n : first);
            take();
            endMoveRows();
            // The rows it passed, and it, stand for other queue indices now.
            tellNextUp(int(p), int(p) + n - 1, {QueueIndexRole});
        } else {
            take();
            tellNextUp(int(p), int(p) + n - 1, {});
        }
    } else if (oldMid == newMid) {
        take();
        tellNextUp(int(p), int(p), {});
    } else {
        // Several entries changed in the middle at once: the old ones go, the new ones come.
        beginRemoveRows({}, first, first + oldMid - 1);
        m_next = old.mid(0, p) + old.mid(old.size() - s);
        endRemoveRows();
        beginInsertRows({}, first, first + newMid - 1);
        take();
        endInsertRows();
    }

    // The rows that stayed put in the list but stand for other queue indices: before the
    // change when the now-playing entry moved, after it when the count before them changed.
    if (base != oldBase && p > 0) tellNextUp(0, int(p) - 1, {QueueIndexRole});
    if (base + next.size() != oldBase + old.size() && s > 0)
        tellNextUp(int(next.size() - s), int(next.size()) - 1, {QueueIndexRole});
}

void QueueModel::tellNextUp(int from, int to, const QList<int> &roles) {
    const int off = firstNextUpRow();
    Q_EMIT dataChanged(index(off + from), index(off + to), roles);
}

const Song *QueueModel::lookup(qint64 id) const {
    AppStore *store = m_store ? m_store.get() : m_player ? m_player->store() : nullptr;
    return store ? store->byId().find(id) : nullptr;
}

QString QueueModel::nowPlayingHeading() {
    return nowPlayingKey;
}

QString QueueModel::nextUpSection() {
    return nextUpKey;
}

QString QueueModel::nextUpHeading() const {
    if (m_next.isEmpty()) return nextUpKey;
    return nextUpKey + QStringLiteral(" · ") + QString::number(m_next.size());
}

bool QueueModel::isNextUp(int row) const {
    return row >= firstNextUpRow() && row < rowCount();
}

int QueueModel::queueIndexAt(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    if (m_hasNow && row == 0) return m_nowIndex;
    return m_base + row - firstNextUpRow();
}

void QueueModel::jump(int row) {
    if (!m_player) return;
    // The now-playing row plays its entry again from the start.
    const int at = queueIndexAt(row);
    if (at >= 0) m_player->jumpTo(at);
}

void QueueModel::remove(int row) {
    if (!m_player || !isNextUp(row)) return;
    m_player->removeFromQueue(queueIndexAt(row));
}

void QueueModel::move(int fromRow, int toRow) {
    if (!m_player || !isNextUp(fromRow)) return;
    const int off = firstNextUpRow();
    toRow = std::clamp(toRow, off, rowCount() - 1);
    if (toRow == fromRow) return;
    const int from = fromRow - off;
    const int to = toRow - off;
    // The player's destination is an index of the queue before the move: a row dropped further
    // down lands before the entry that follows its new place.
    m_player->moveInQueue({m_base + from}, m_base + (to > from ? to + 1 : to));
}

int QueueModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return firstNextUpRow() + int(m_next.size());
}

QVariant QueueModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int row = index.row();
    const bool now = m_hasNow && row == 0;
    const qint64 id = now ? m_now->id() : m_next.at(row - firstNextUpRow());
    switch (role) {
    case SongIdRole:
        return id;
    case CurrentRole:
        return now;
    case QueueIndexRole:
        return queueIndexAt(row);
    case SectionRole:
        return now ? nowPlayingKey : nextUpKey;
    case AvailableRole: {
        const AppStore *store = m_store ? m_store.get() : m_player ? m_player->store() : nullptr;
        return now || !playback::passedOver(store, id);
    }
    case NameRole:
    case SubRole: {
        // An id the catalog no longer knows keeps its place (it is skipped when reached) but
        // has nothing to show.
        const Song *song = now ? &*m_now : lookup(id);
        if (!song) return QString();
        return role == NameRole ? song->nm() : NowPlayingText::subtitle(*song);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> QueueModel::roleNames() const {
    return {
        {SongIdRole, "songId"},         {NameRole, "nm"},        {SubRole, "sub"}, {CurrentRole, "isCurrent"},
        {QueueIndexRole, "queueIndex"}, {SectionRole, "section"}, {AvailableRole, "available"}};
}
