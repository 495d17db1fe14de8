#include "screens/theme/accentlook.h"

#include "screens/theme/contrast.h"

#include <QImage>

#include <algorithm>

namespace {

// The screens' own colours (Theme.bg, Theme.ink2, the sheet card, Theme.ink3).
const QColor background(7, 7, 12);
const QColor offInk(185, 186, 206);
const QColor sheetCard(20, 20, 28);
const QColor quietInk(125, 126, 153);

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// The backdrop as the turning layers leave it: one at 0.85, another at 0.4 over it.
QColor turningBackdrop(const QColor &tone) {
    if (!tone.isValid()) return background;
    return contrast::over(withAlpha(tone, 0.4), contrast::over(withAlpha(tone, 0.85), background));
}

} // namespace

QList<QColor> AccentLook::listGrounds(const QColor &tone) {
    // The backdrop is darkened from 0.1 at the top of the window to 0.65 at the bottom. The
    // accent must hold from the top (the jump tiles, the docked queue's playing song) down to
    // half height; below that the ground darkens further, which only helps a light accent.
    const QColor picture = turningBackdrop(tone);
    return {contrast::over(withAlpha(background, 0.1), picture),
            contrast::over(withAlpha(background, 0.35), picture)};
}

QList<QColor> AccentLook::playerGrounds(const QColor &tone, const QColor &accentB) {
    // The picture at 0.8 (else the accent's wash), under a black veil of 0.15 at the top to 0.45
    // at the bottom, where the controls are.
    const QColor picture = tone.isValid() ? contrast::over(withAlpha(tone, 0.8), background)
                                          : contrast::over(withAlpha(accentB, 0.15), background);
    return {contrast::over(withAlpha(Qt::black, 0.4), picture)};
}

QList<QColor> AccentLook::barGrounds(const QColor &tone) {
    // The bar is the background at 0.78 over the bottom of the backdrop.
    const QColor under = contrast::over(withAlpha(background, 0.65), turningBackdrop(tone));
    return {contrast::over(withAlpha(background, 0.78), under)};
}

QList<QColor> AccentLook::sheetGrounds() {
    // The card's veil over the blurred screen beneath, from the window's colour to white.
    return {contrast::over(withAlpha(sheetCard, 0.84), background),
            contrast::over(withAlpha(sheetCard, 0.84), QColor(Qt::white))};
}

QList<QColor> AccentLook::paneGrounds(const QColor &tone) {
    // The docked pane's veil over the backdrop.
    QList<QColor> grounds;
    for (const QColor &under : listGrounds(tone))
        grounds.append(contrast::over(withAlpha(Qt::black, 0.32), under));
    return grounds;
}

QList<QColor> AccentLook::tileGrounds(const QColor &tone, const QColor &accent) {
    // The tile's glass (a dark tint of 0.25, then white at 0.1) and the accent at 0.22 over it.
    QList<QColor> grounds;
    for (const QColor &under : listGrounds(tone))
        grounds.append(contrast::over(
            withAlpha(accent, 0.22),
            contrast::over(withAlpha(Qt::white, 0.1), contrast::over(withAlpha(background, 0.25), under))));
    return grounds;
}

QColor AccentLook::sheetQuietText() const {
    static const QColor quiet = contrast::legible(quietInk, sheetGrounds(), contrast::forText);
    return quiet;
}

QColor AccentLook::toneOf(const QImage &picture) {
    if (picture.isNull()) return {};
    // The backdrop is blurred already: a plain sample of it is as good as a smooth reduction,
    // and costs the main thread nothing to speak of when the song changes.
    const QImage small = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    QList<QColor> pixels;
    pixels.reserve(small.width() * small.height());
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            pixels.append(QColor(small.pixel(x, y)));
    if (pixels.isEmpty()) return {};
    const auto lighter = pixels.begin() + (pixels.size() * 3) / 4;
    std::nth_element(pixels.begin(), lighter, pixels.end(), [](const QColor &a, const QColor &b) {
        return contrast::luminance(a) < contrast::luminance(b);
    });
    return *lighter;
}

AccentLook::AccentLook(QObject *parent) : QObject(parent) {
    recompute();
}

void AccentLook::setAccent(const QColor &accent) {
    if (m_accent == accent) return;
    m_accent = accent;
    recompute();
}

void AccentLook::setAccentB(const QColor &accent) {
    if (m_accentB == accent) return;
    m_accentB = accent;
    recompute();
}

void AccentLook::setTone(const QColor &tone) {
    if (m_tone == tone) return;
    m_tone = tone;
    recompute();
}

void AccentLook::recompute() {
    const QList<QColor> list = listGrounds(m_tone);
    m_listText = contrast::legible(m_accent, list, contrast::forText);
    m_listMark = contrast::legible(m_accent, list, contrast::forMarks);
    m_tileText = contrast::legible(m_accent, tileGrounds(m_tone, m_accent), contrast::forText);
    m_playerControl = contrast::lit(m_accent, offInk, playerGrounds(m_tone, m_accentB));
    m_barControl = contrast::lit(m_accent, offInk, barGrounds(m_tone));
    m_sheetText = contrast::legible(m_accent, sheetGrounds(), contrast::forText);
    m_paneText = contrast::legible(m_accent, paneGrounds(m_tone), contrast::forText);
    m_quietText = contrast::legible(quietInk, list, contrast::forText);
    Q_EMIT changed();
}
