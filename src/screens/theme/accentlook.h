#pragma once

// The playing song's accent as each kind of place draws it: lightened or darkened, hue kept,
// until it stands out from the ground that place paints it over (the slowly turning backdrop
// made from the same artwork, the now-playing screen's darkened picture, the bars and sheets
// over them). The shell feeds it the accent and the backdrop's tone; the screens only draw its
// colours.

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class AccentLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(QColor accentB READ accentB WRITE setAccentB NOTIFY changed)
    // The backdrop picture's light side (see toneOf); invalid while there is none.
    Q_PROPERTY(QColor tone READ tone WRITE setTone NOTIFY changed)
    // The playing song's title in a list or queue row, over the backdrop.
    Q_PROPERTY(QColor listText READ listText NOTIFY changed)
    // The playing song's title on its jump tile, glass tinted with the accent over the backdrop.
    Q_PROPERTY(QColor tileText READ tileText NOTIFY changed)
    // The playing mark, a row's leading number, over the backdrop.
    Q_PROPERTY(QColor listMark READ listMark NOTIFY changed)
    // A control that is on (shuffle, repeat, lyrics, the queue) on the now-playing screen.
    Q_PROPERTY(QColor playerControl READ playerControl NOTIFY changed)
    // The same on the transport bar.
    Q_PROPERTY(QColor barControl READ barControl NOTIFY changed)
    // The quiet ink of a secondary link ("show all") over the backdrop: grey, so only its
    // lightness can move.
    Q_PROPERTY(QColor quietText READ quietText NOTIFY changed)
    // The playing song's title on a sheet's card, and in the docked pane over the backdrop.
    Q_PROPERTY(QColor sheetText READ sheetText NOTIFY changed)
    // The third-level grey (labels, detail lines) on a sheet's glass, lifted only as far as the
    // palest page beneath the veil asks, so it stays below the second level.
    Q_PROPERTY(QColor sheetQuietText READ sheetQuietText CONSTANT)
    Q_PROPERTY(QColor paneText READ paneText NOTIFY changed)
public:
    explicit AccentLook(QObject *parent = nullptr);

    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    QColor accentB() const { return m_accentB; }
    void setAccentB(const QColor &accent);
    QColor tone() const { return m_tone; }
    void setTone(const QColor &tone);

    QColor listText() const { return m_listText; }
    QColor listMark() const { return m_listMark; }
    QColor tileText() const { return m_tileText; }
    QColor playerControl() const { return m_playerControl; }
    QColor barControl() const { return m_barControl; }
    QColor sheetText() const { return m_sheetText; }
    QColor quietText() const { return m_quietText; }
    QColor sheetQuietText() const;
    QColor paneText() const { return m_paneText; }

    // What each place paints under the accent, darkest and lightest where it varies.
    static QList<QColor> listGrounds(const QColor &tone);
    static QList<QColor> playerGrounds(const QColor &tone, const QColor &accentB);
    static QList<QColor> barGrounds(const QColor &tone);
    static QList<QColor> sheetGrounds();
    static QList<QColor> paneGrounds(const QColor &tone);
    static QList<QColor> tileGrounds(const QColor &tone, const QColor &accent);

    // The colour a quarter of the picture is lighter than: the backdrop turns, so the accent is
    // judged against its lighter parts, which the accent (lighter than the darkened backdrop
    // wherever it is drawn) stands out from least. Invalid for no picture.
    static QColor toneOf(const class QImage &picture);

Q_SIGNALS:
    void changed();

private:
    void recompute();

    QColor m_accent{140, 150, 255};
    QColor m_accentB{192, 132, 252};
    QColor m_tone;
    QColor m_listText, m_listMark, m_tileText, m_playerControl, m_barControl, m_sheetText, m_paneText,
        m_quietText;
};
