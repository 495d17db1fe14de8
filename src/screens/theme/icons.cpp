/*
 * Forwards the screens' icon lookups to the icons namespace, adding a logged warning when glyph
 * gets a non-empty name with no entry.
 */
#include "screens/theme/icons.h"

#include "screens/theme/icontable.h"

#include <QtDebug>

QString Icons::fontFamily() const {
    return icons::fontFamily();
}

QString Icons::glyph(const QString &symbol) const {
    QString text = icons::glyph(symbol);
    if (text.isEmpty() && !symbol.isEmpty()) qWarning("no icon named \"%s\"", qPrintable(symbol));
    return text;
}

QString Icons::spokenName(const QString &symbol) const {
    return icons::spokenName(symbol);
}
