#include "screens/theme/icontable.h"

#include <QHash>

namespace icons {

QString fontFamily() {
    return QStringLiteral("Material Icons");
}

const QList<IconGlyph> &table() {
    static const QList<IconGlyph> entries = {
        {"house.fill", "home", 0xe88a},
        {"magnifyingglass", "search", 0xe8b6},
        {"square.stack.fill", "library_music", 0xe030},
        {"slider.horizontal.3", "tune", 0xe429},
        {"waveform", "graphic_eq", 0xe1b8},
        {"checkmark", "check", 0xe5ca},
        {"checkmark.circle.fill", "check_circle", 0xe86c},
        {"exclamationmark.triangle", "warning_amber", 0xf083},
        {"chevron.left", "chevron_left", 0xe5cb},
        {"chevron.down", "expand_more", 0xe5cf},
        {"chevron.up", "expand_less", 0xe5ce},
        {"ellipsis", "more_horiz", 0xe5d3},
        {"heart", "favorite_border", 0xe87e},
        {"heart.fill", "favorite", 0xe87d},
        {"heart.slash", "heart_broken", 0xeac2},
        {"heart.slash.fill", "heart_broken", 0xeac2},
        {"mic", "mic", 0xe029},
        {"pencil", "edit", 0xe3c9},
        {"plus", "add", 0xe145},
        {"trash", "delete", 0xe872},
        {"play.fill", "play_arrow", 0xe037},
        {"pause.fill", "pause", 0xe034},
        {"forward.fill", "skip_next", 0xe044},
        {"backward.fill", "skip_previous", 0xe045},
        {"repeat", "repeat", 0xe040},
        {"repeat.1", "repeat_one", 0xe041},
        {"shuffle", "shuffle", 0xe043},
        {"list.bullet", "format_list_bulleted", 0xe241},
        {"music.note", "music_note", 0xe405},
        {"music.note.list", "queue_music", 0xe03d},
        {"quote.bubble", "lyrics", 0xec0b},
        {"arrow.down.circle", "arrow_circle_down", 0xf181},
        {"arrow.down.circle.fill", "download_for_offline", 0xf000},
        {"arrow.triangle.2.circlepath", "sync", 0xe627},
        {"arrow.up.arrow.down", "swap_vert", 0xe8d5},
        {"arrow.up.right", "north_east", 0xf1e1},
        {"square.3.layers.3d", "layers", 0xe53b},
        {"text.badge.plus", "playlist_add", 0xe03b},
        {"text.line.first.and.arrowtriangle.forward", "playlist_play", 0xe05f},
        {"clock", "schedule", 0xe8b5},
        {"eye", "visibility", 0xe8f4},
        {"eye.slash", "visibility_off", 0xe8f5},
        {"minus.circle", "remove_circle_outline", 0xe15d},
        {"minus.circle.fill", "remove_circle", 0xe15c},
        {"xmark", "close", 0xe5cd},
        {"xmark.circle.fill", "cancel", 0xe5c9},
        {"info.circle", "info", 0xe88e},
        {"record.circle", "radio_button_checked", 0xe837},
        {"square.and.arrow.up", "ios_share", 0xe6b8},
        {"square.grid.2x2", "grid_view", 0xe9b0},
        {"line.3.horizontal", "drag_handle", 0xe25d},
        {"wifi.slash", "wifi_off", 0xe648},
        {"person", "person", 0xe7fd},
        {"link", "link", 0xe157},
        {"play", "play_arrow", 0xe037},
        {"pause", "pause", 0xe034},
        {"opticaldisc", "album", 0xe019},
        {"lock", "lock", 0xe897},
        {"sparkles", "auto_awesome", 0xe65f},
    };
    return entries;
}

std::optional<IconGlyph> find(const QString &symbol) {
    static const QHash<QString, IconGlyph> bySymbol = [] {
        QHash<QString, IconGlyph> map;
        for (const IconGlyph &entry : table()) map.insert(QString::fromLatin1(entry.symbol), entry);
        return map;
    }();
    const auto it = bySymbol.constFind(symbol);
    if (it == bySymbol.cend()) return std::nullopt;
    return *it;
}

QString glyph(const QString &symbol) {
    const auto entry = find(symbol);
    if (!entry) return {};
    const char32_t codepoint = entry->codepoint;
    return QString::fromUcs4(&codepoint, 1);
}

} // namespace icons
