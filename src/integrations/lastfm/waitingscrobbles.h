#pragma once

// Scrobbles Last.fm could not take when they were made, kept in the data folder as
// "scrobbles.json" until they are sent. Oldest first; at most `cap`, the oldest giving way.

#include "library/userfiles.h"

#include <QList>
#include <QString>

struct WaitingScrobble {
    QString artist;
    QString track;
    QString album;        // empty: none sent
    int duration = 0;     // seconds; 0: none sent
    qint64 timestamp = 0; // when the track started, Unix seconds
    friend bool operator==(const WaitingScrobble &, const WaitingScrobble &) = default;
};

QByteArray encodeWaitingScrobbles(const QList<WaitingScrobble> &scrobbles);
// Nothing when the bytes are not a list of complete scrobbles.
std::optional<QList<WaitingScrobble>> decodeWaitingScrobbles(QByteArrayView bytes);

class WaitingScrobbles {
public:
    static constexpr qsizetype cap = 5000;

    explicit WaitingScrobbles(QString path = {}) : m_file(std::move(path)) {}

    // Reads the file; a file that cannot be used counts as empty and is moved aside before
    // the first write.
    void load();
    const QList<WaitingScrobble> &all() const { return m_list; }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }

    // Each change is written through at once, so a crash or a quit loses nothing.
    void append(const WaitingScrobble &scrobble);
    // How many entries ever left the front of the list, so a sender can tell which of the
    // entries it sent are still there when its reply comes.
    qint64 removedSoFar() const { return m_removed; }
    // Drops the entries that were at positions [start, start + count) of everything ever
    // listed, start being removedSoFar() when they were taken; what already left is skipped.
    void dropSent(qint64 start, qsizetype count);
    void clear();

private:
    void save();
    void removeFront(qsizetype count);

    UserFile m_file;
    QList<WaitingScrobble> m_list;
    qint64 m_removed = 0;
};
