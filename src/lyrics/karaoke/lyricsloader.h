#pragma once

// Fetches and parses the lyrics of whichever track is current, publishing what the karaoke
// panel shows: a status line while loading or on failure, else the parsed items. Every
// replacement raises `gen`, so a panel reloads only when something new arrived.

#include "catalog/detail.h"
#include "catalog/song.h"
#include "lyrics/lrc.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class Clock;

class LyricsLoader : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::optional<Detail>>(qint64)>;

    static constexpr int fetchAttempts = 3;
    static constexpr double retryStep = 1.5; // seconds; the n-th wait is n × this

    LyricsLoader(Clock &clock, Fetch fetch, QObject *parent = nullptr);
    ~LyricsLoader() override;

    // The player's current track, whenever it changes (and once at the start).
    void setTrack(const std::optional<Song> &song);

    const QList<LyricItem> &items() const { return m_items; }
    bool timed() const { return m_timed; }
    double offset() const { return m_offset; }
    const std::optional<QString> &note() const { return m_note; }
    int gen() const { return m_gen; }
    std::optional<qint64> lyricsFor() const { return m_lyricsFor; }
    std::optional<qint64> currentId() const { return m_current; }

    static QList<LyricItem> statusLine(const QString &text);
    static QString loadingText();
    static QString noLyricsText();
    static QString failedText();
    static QString untimedNote();
    static QString estimatedNote();

Q_SIGNALS:
    // Raised with `gen`: items, timed, offset or note were replaced.
    void changed();

private:
    QCoro::Task<> fetchLoop(qint64 id, quint64 run);
    bool isCurrentRun(qint64 id, quint64 run) const { return m_run == run && m_current == id; }
    void publish(const QList<LyricItem> &items, bool timed, std::optional<QString> note);
    void finish(const std::optional<Detail> &detail);

    Clock &m_clock;
    Fetch m_fetch;
    QList<LyricItem> m_items;
    bool m_timed = false;
    double m_offset = 0;
    std::optional<QString> m_note;
    int m_gen = 0;
    std::optional<qint64> m_lyricsFor;
    std::optional<qint64> m_current;
    // Raised whenever a new track supersedes the fetch in flight, so a stale one (even for a
    // track that became current again) writes nothing.
    quint64 m_run = 0;
};
