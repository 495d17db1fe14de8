#pragma once

// The fixed tour of the screens: one picture per stop, in this order. The tour writes them;
// the tour test checks them; both read this table.

#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>

struct TourStop {
    const char *name; // the picture is <name>.png
    // A point where nothing is drawn over the background, when the stop has one (a scrim or
    // a cover darkens the whole window otherwise).
    std::optional<QPoint> blank;
    QSize size = QSize(430, 932); // the window's size at that stop
};

inline const QList<TourStop> &tourStops() {
    static const QList<TourStop> stops = {
        {"01-splash-opening", QPoint(12, 12)},
        {"02-splash-error", QPoint(12, 12)},
        {"03-home", QPoint(420, 500)},
        {"03a-home-new-songs", QPoint(420, 500)},
        {"03b-list-new-marks", std::nullopt},
        {"04-search", QPoint(420, 500)},
        {"05-library", QPoint(420, 500)},
        {"06-settings", QPoint(420, 500)},
        {"07-pushed-page", QPoint(420, 500)},
        {"08-toast", QPoint(420, 500)},
        {"09-new-playlist-prompt", std::nullopt},
        {"10-rename-playlist-prompt", std::nullopt},
        {"11-reset-confirmation", std::nullopt},
        {"12-delete-playlist-confirmation", std::nullopt},
        {"13-details-sheet", std::nullopt},
        {"14-playlist-picker", std::nullopt},
        {"15-playing-backdrop", std::nullopt},
        {"16-now-playing", std::nullopt},
        {"16a-sleep-timer-choice", std::nullopt},
        {"16b-sleep-timer-countdown", std::nullopt},
        {"17-search-results", std::nullopt},
        {"17a-search-lyric-hits", std::nullopt},
        {"18-category-page", std::nullopt},
        {"19-era-page", std::nullopt},
        {"20-playlist-page", std::nullopt},
        {"21-liked-page", std::nullopt},
        {"22-recent-page", std::nullopt},
        {"23-downloads-page", std::nullopt},
        {"24-row-menu", std::nullopt},
        {"25-card-playing", std::nullopt},
        {"26-home-offline-empty", std::nullopt},
        {"27-library-playlists", std::nullopt},
        {"28-settings-bottom", std::nullopt},
        {"29-details-panels", std::nullopt},
        {"29a-details-other-versions", std::nullopt},
        {"29b-collapsed-list", std::nullopt},
        {"29c-now-playing-versions", std::nullopt},
        {"30-picker-playlists", std::nullopt},
        // The smallest window the player allows, and a wide desktop one.
        {"31-narrow-window", std::nullopt, QSize(340, 560)},
        {"32-wide-window", std::nullopt, QSize(1200, 800)},
        {"33-mini-player", std::nullopt},
        {"34-now-playing-no-artwork", std::nullopt},
        {"35-queue-sheet", std::nullopt},
        {"36-lyrics-timed", std::nullopt},
        {"37-lyrics-untimed", std::nullopt},
        {"37a-lyrics-word-timed", std::nullopt},
        {"38-now-playing-wide", std::nullopt, QSize(1200, 800)},
        // The wide layout on a laptop's window and on a full HD screen.
        {"39-wide-home", std::nullopt, QSize(1280, 800)},
        {"40-wide-track-list", std::nullopt, QSize(1280, 800)},
        {"41-wide-search-results", std::nullopt, QSize(1280, 800)},
        {"42-wide-library", std::nullopt, QSize(1280, 800)},
        {"43-wide-settings", std::nullopt, QSize(1280, 800)},
        {"44-wide-docked-queue", std::nullopt, QSize(1280, 800)},
        {"45-wide-docked-lyrics", std::nullopt, QSize(1280, 800)},
        {"46-wide-now-playing-lyrics", std::nullopt, QSize(1280, 800)},
        {"47-full-hd-home", std::nullopt, QSize(1920, 1080)},
        {"48-full-hd-track-list", std::nullopt, QSize(1920, 1080)},
        {"49-full-hd-search-results", std::nullopt, QSize(1920, 1080)},
        {"50-full-hd-library", std::nullopt, QSize(1920, 1080)},
        {"51-full-hd-settings", std::nullopt, QSize(1920, 1080)},
        {"52-full-hd-docked-queue", std::nullopt, QSize(1920, 1080)},
        {"53-full-hd-docked-lyrics", std::nullopt, QSize(1920, 1080)},
        {"54-full-hd-now-playing-lyrics", std::nullopt, QSize(1920, 1080)},
        {"54a-full-hd-sleep-countdown", std::nullopt, QSize(1920, 1080)},
    };
    return stops;
}
