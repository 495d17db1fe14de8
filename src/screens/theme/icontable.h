#pragma once

// The screens name their icons by symbolic names ("house.fill", "ellipsis"); this table maps
// each name to a glyph of the Material Icons font. One table, so a name is drawn the same
// everywhere, and an unknown name is a fault a test finds instead of an empty box.

#include <QList>
#include <QString>
#include <optional>

struct IconGlyph {
    const char *symbol;   // the name the screens use
    const char *material; // the font's own name for the glyph
    char32_t codepoint;
    // What a screen reader says for an icon-only control showing it, unless the control says
    // more itself.
    const char *spoken;
};

namespace icons {

// The font family the glyphs come from.
QString fontFamily();
// Every entry, in table order.
const QList<IconGlyph> &table();
std::optional<IconGlyph> find(const QString &symbol);
// The glyph as text, empty for an unknown name.
QString glyph(const QString &symbol);
// The spoken name, empty for an unknown name.
QString spokenName(const QString &symbol);

} // namespace icons
