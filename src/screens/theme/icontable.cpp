/*
 * Turns a symbolic icon name into a font glyph and a spoken word. The list in table() is the one
 * source: find() indexes it by symbol on first use, and glyph() and spokenName() each take one
 * field from the entry it returns. An unknown name travels as an empty optional and comes out of
 * both as an empty string. Both the list and the index are built once and then only read.
 */
#include "screens/theme/icontable.h"

#include <QHash>

namespace icons {

QString fontFamily() {
    return QStringLiteral("Material Icons");
}

// The reference stays good for the rest of the run, as the list is a function-local static that is
// built on the first call.
const QList<IconGlyph> &table() {
    // Fields run symbol, font name, codepoint, spoken word. Symbols must be unique, but glyphs may
    // repeat: "heart.slash" and "heart.slash.fill" both draw 0xeac2, and the spoken "dislike" and
    // "disliked" tell them apart. Some spoken words name what a press does rather than the state
    // shown, as "unmute" for "speaker.slash.fill".
    static const QList<IconGlyph> entries = {
        {"house.fill", "home", 0xe88a, "home"},
        {"magnifyingglass", "search", 0xe8b6, "search"},
        {"square.stack.fill", "library_music", 0xe030, "library"},
        {"slider.horizontal.3", "tune", 0xe429, "settings"},
        {"waveform", "graphic_eq", 0xe1b8, "now playing"},
        {"checkmark", "check", 0xe5ca, "done"},
        {"checkmark.circle.fill", "check_circle", 0xe86c, "selected"},
        {"exclamationmark.triangle", "warning_amber", 0xf083, "warning"},
        {"chevron.left", "chevron_left", 0xe5cb, "back"},
        {"chevron.down", "expand_more", 0xe5cf, "close"},
        {"chevron.up", "expand_less", 0xe5ce, "open"},
        {"ellipsis", "more_horiz", 0xe5d3, "more"},
        {"heart", "favorite_border", 0xe87e, "like"},
        {"heart.fill", "favorite", 0xe87d, "liked"},
        {"heart.slash", "heart_broken", 0xeac2, "dislike"},
        {"heart.slash.fill", "heart_broken", 0xeac2, "disliked"},
        {"mic", "mic", 0xe029, "lyrics"},
        {"pencil", "edit", 0xe3c9, "edit"},
        {"plus", "add", 0xe145, "add"},
        {"trash", "delete", 0xe872, "delete"},
        {"play.fill", "play_arrow", 0xe037, "play"},
        {"pause.fill", "pause", 0xe034, "pause"},
        {"forward.fill", "skip_next", 0xe044, "next track"},
        {"backward.fill", "skip_previous", 0xe045, "previous track"},
        {"repeat", "repeat", 0xe040, "repeat"},
        {"repeat.1", "repeat_one", 0xe041, "repeat one"},
        {"shuffle", "shuffle", 0xe043, "shuffle"},
        {"list.bullet", "format_list_bulleted", 0xe241, "queue"},
        {"music.note", "music_note", 0xe405, "song"},
        {"music.note.list", "queue_music", 0xe03d, "playlist"},
        {"quote.bubble", "lyrics", 0xec0b, "lyrics"},
        {"arrow.down.circle", "arrow_circle_down", 0xf181, "download"},
        {"arrow.down.circle.fill", "download_for_offline", 0xf000, "downloaded"},
        {"arrow.triangle.2.circlepath", "sync", 0xe627, "refresh"},
        {"arrow.up.arrow.down", "swap_vert", 0xe8d5, "sort"},
        {"arrow.up.right", "north_east", 0xf1e1, "open link"},
        {"square.3.layers.3d", "layers", 0xe53b, "eras"},
        {"text.badge.plus", "playlist_add", 0xe03b, "add to playlist"},
        {"text.line.first.and.arrowtriangle.forward", "playlist_play", 0xe05f, "play next"},
        {"clock", "schedule", 0xe8b5, "history"},
        {"eye", "visibility", 0xe8f4, "show"},
        {"eye.slash", "visibility_off", 0xe8f5, "hide"},
        {"minus.circle", "remove_circle_outline", 0xe15d, "remove"},
        {"minus.circle.fill", "remove_circle", 0xe15c, "remove"},
        {"xmark", "close", 0xe5cd, "close"},
        {"xmark.circle.fill", "cancel", 0xe5c9, "clear"},
        {"info.circle", "info", 0xe88e, "details"},
        {"record.circle", "radio_button_checked", 0xe837, "selected"},
        {"square.and.arrow.up", "ios_share", 0xe6b8, "share"},
        {"square.grid.2x2", "grid_view", 0xe9b0, "browse"},
        {"square.on.square", "filter_none", 0xe3e0, "versions"},
        {"line.3.horizontal", "drag_handle", 0xe25d, "reorder"},
        {"wifi.slash", "wifi_off", 0xe648, "offline"},
        {"person", "person", 0xe7fd, "account"},
        {"link", "link", 0xe157, "link"},
        {"play", "play_arrow", 0xe037, "play"},
        {"pause", "pause", 0xe034, "pause"},
        {"opticaldisc", "album", 0xe019, "album"},
        {"lock", "lock", 0xe897, "locked"},
        {"sparkles", "auto_awesome", 0xe65f, "highlights"},
        {"speaker.slash.fill", "volume_off", 0xe04f, "unmute"},
        {"speaker.wave.1.fill", "volume_down", 0xe04d, "mute"},
        {"speaker.wave.3.fill", "volume_up", 0xe050, "mute"},
        {"moon.zzz", "bedtime", 0xef44, "sleep timer"},
    };
    return entries;
}

std::optional<IconGlyph> find(const QString &symbol) {
    // Built by the first lookup, and C++ makes any other thread arriving meanwhile wait for it.
    // Later lookups hash the name instead of walking the list.
    static const QHash<QString, IconGlyph> bySymbol = [] {
        QHash<QString, IconGlyph> map;
        // Inserting a symbol a second time would replace the first, so a repeated name would
        // resolve to its last entry while table() still listed both.
        for (const IconGlyph &entry : table())
            map.insert(QString::fromLatin1(entry.symbol), entry);
        return map;
    }();
    // The match is exact, case included: "Heart" doesn't find "heart".
    const auto it = bySymbol.constFind(symbol);
    if (it == bySymbol.cend()) return std::nullopt;
    // Returns a copy of the entry; its char pointers lead to string literals, so they outlive the
    // copy.
    return *it;
}

QString glyph(const QString &symbol) {
    const auto entry = find(symbol);
    if (!entry) return {};
    // fromUcs4 takes a pointer and a length, so the codepoint is copied into a local to point at.
    // "house.fill" gives a string holding just U+E88A. A codepoint above 0xffff would work too, as
    // two UTF-16 units. The text shows the icon only when drawn in the family fontFamily() names.
    const char32_t codepoint = entry->codepoint;
    return QString::fromUcs4(&codepoint, 1);
}

QString spokenName(const QString &symbol) {
    const auto entry = find(symbol);
    // The words are read as Latin-1, so an entry with characters outside it would come out
    // garbled.
    return entry ? QString::fromLatin1(entry->spoken) : QString();
}

} // namespace icons
