#pragma once

// The user's timing nudge per track: how much later (positive) or earlier (negative) the
// lyrics run than their file says, in tenths of a second, kept in a small JSON file of the
// data folder. A file that cannot be read counts as no nudges.

#include <QHash>
#include <QObject>
#include <QString>

class LyricsNudges : public QObject {
    Q_OBJECT
public:
    static constexpr double step = 0.1;       // seconds per nudge
    static constexpr int limitTenths = 600;   // ±60 s: anything beyond is a broken value

    // Reads the file in folder at once. Whoever owns the data folder calls clear() when it
    // resets the user's data.
    explicit LyricsNudges(const QString &folder, QObject *parent = nullptr);

    static QString fileName() { return QStringLiteral("lyricsnudges.json"); }
    QString path() const { return m_path; }

    // Seconds to add to the lyrics' own offset; 0 when never nudged.
    double seconds(qint64 id) const { return m_tenths.value(id, 0) * step; }
    int tenths(qint64 id) const { return m_tenths.value(id, 0); }
    // Moves the track's lyrics by steps tenths (positive = later), writes the file, and
    // returns the new value in tenths.
    int nudge(qint64 id, int steps);
    void clear();

Q_SIGNALS:
    void changed();

private:
    void read();
    bool write() const;

    QString m_path;
    QHash<qint64, int> m_tenths;
};
