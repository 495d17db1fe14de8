/*
 * Registers the font files with Qt and remembers the family names they turn out to have. install()
 * fills the one shared record that text() and rounded() read, and each of these falls back when
 * its name is empty: rounded to text, text to the application's font. Until install() has run,
 * both therefore give the application's font.
 */
#include "screens/theme/typefaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

// The weights the screens ask for: regular, medium, semibold, bold; the titles' heavy weight is
// the rounded face's bold.
const char *const textFiles[] = {
    "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
    "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
    "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
    "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
};
const char *const roundedFiles[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
};

struct Loaded {
    QString text;
    QString rounded;
};

Loaded &loaded() {
    static Loaded families;
    return families;
}

QString load(const char *const *first, const char *const *last) {
    QString family;
    for (const char *const *file = first; file != last; ++file) {
        // A file that can't be loaded gives id -1, which has no families, so it is passed over.
        // Later files are still registered after the name is found, since they bring the other
        // weights.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(*file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty()) family = families.first();
    }
    return family;
}

} // namespace

void Typefaces::install() {
    Loaded &families = loaded();
    families.text = load(std::begin(textFiles), std::end(textFiles));
    families.rounded = load(std::begin(roundedFiles), std::end(roundedFiles));
    if (!families.text.isEmpty()) {
        // Starts from the current font so that its size and other settings survive the change of
        // family.
        QFont font = QGuiApplication::font();
        font.setFamily(families.text);
        QGuiApplication::setFont(font);
    }
}

QString Typefaces::text() {
    return loaded().text.isEmpty() ? QGuiApplication::font().family() : loaded().text;
}

QString Typefaces::rounded() const {
    return loaded().rounded.isEmpty() ? text() : loaded().rounded;
}
