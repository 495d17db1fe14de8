#include "screens/shellframe.h"

#include "screens/theme/icontable.h"

#include <QBackingStore>
#include <QEventLoop>
#include <QExposeEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The splash screen's colours and sizes, as its QML draws them.
const QColor background(7, 7, 12);
const QColor iconColour(140, 150, 255);
const QColor nameColour(185, 186, 206);
const QColor statusColour(125, 126, 153);
constexpr qreal sideMargin = 24;
constexpr qreal spacing = 14;

// A text item's height: its lines' ascent and descent, as Qt Quick lays out a line.
qreal lineHeight(const QFont &font) {
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

} // namespace

void paintSplashPicture(QPainter &painter, QSize size, const QString &status, qreal dotsPerInch) {
    painter.fillRect(QRect(QPoint(), size), background);

    QFont icon(icons::fontFamily());
    icon.setPixelSize(36);
    icon.setWeight(QFont::DemiBold);
    QFont name = QGuiApplication::font();
    name.setPixelSize(14);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QFont statusFont = QGuiApplication::font();
    // 12.5 is not a whole pixel size, so it goes through points at the screen's density.
    statusFont.setPointSizeF(12.5 * 72 / (dotsPerInch > 0 ? dotsPerInch : 96));

    const qreal width = size.width() - 2 * sideMargin;
    const int wrapFlags = Qt::AlignHCenter | Qt::TextWordWrap;
    const qreal iconHeight = lineHeight(icon);
    const qreal nameHeight = lineHeight(name);
    const qreal statusHeight = std::max(
        lineHeight(statusFont),
        QFontMetricsF(statusFont).boundingRect(QRectF(0, 0, width, 1e6), wrapFlags, status).height());
    const qreal column = iconHeight + spacing + nameHeight + spacing + statusHeight;

    qreal y = std::floor((size.height() - column) / 2);
    auto draw = [&](const QFont &font, const QColor &colour, qreal height, const QString &text, int flags) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(sideMargin, y, width, height), flags, text);
        y += height + spacing;
    };
    draw(icon, iconColour, iconHeight, icons::glyph(QStringLiteral("waveform")),
         Qt::AlignHCenter | Qt::AlignTop);
    draw(name, nameColour, nameHeight, QStringLiteral("Aurelin"), Qt::AlignHCenter | Qt::AlignTop);
    draw(statusFont, statusColour, statusHeight, status, wrapFlags | Qt::AlignTop);
}

bool ShellFrame::supported() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

ShellFrame::ShellFrame(QString splashStatus) : m_status(std::move(splashStatus)) {
    setSurfaceType(QSurface::RasterSurface);
    m_backing = std::make_unique<QBackingStore>(this);
}

ShellFrame::~ShellFrame() = default;

void ShellFrame::showSplash(int waitMs) {
    show();
    if (m_splashPainted) return;
    // Nothing else runs yet, and the QML about to load keeps this thread busy for a while: wait
    // here, briefly, for the window system to show the window, so the splash is up meanwhile.
    QEventLoop loop;
    connect(this, &ShellFrame::splashShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ShellFrame::hold(QQuickWindow *scene) {
    if (!scene || m_scene) return;
    m_scene = scene;
    scene->setParent(this);
    scene->setGeometry(QRect(QPoint(), size()));
    // Until the scene's first frame the X server leaves the splash's pixels under it.
    connect(scene, &QQuickWindow::frameSwapped, this, &ShellFrame::dropSplash,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    scene->show();
    if (isActive()) scene->requestActivate();
}

void ShellFrame::exposeEvent(QExposeEvent *event) {
    Q_UNUSED(event);
    if (isExposed()) paintSplash();
}

void ShellFrame::resizeEvent(QResizeEvent *event) {
    if (m_backing) m_backing->resize(event->size());
    if (m_scene) m_scene->setGeometry(QRect(QPoint(), event->size()));
}

void ShellFrame::focusInEvent(QFocusEvent *event) {
    Q_UNUSED(event);
    // The window manager activates the top-level; the keys belong to the scene inside it.
    if (m_scene && m_scene->isVisible()) m_scene->requestActivate();
}

void ShellFrame::paintSplash() {
    if (!m_backing || !isExposed()) return;
    const QRect area(QPoint(), size());
    if (m_backing->size() != area.size()) m_backing->resize(area.size());
    m_backing->beginPaint(area);
    {
        QPainter painter(m_backing->paintDevice());
        paintSplashPicture(painter, area.size(), m_status, m_backing->paintDevice()->logicalDpiY());
    }
    m_backing->endPaint();
    m_backing->flush(area);
    if (!std::exchange(m_splashPainted, true)) Q_EMIT splashShown();
}

void ShellFrame::dropSplash() {
    // The scene covers the whole frame from now on; the picture's memory is not needed.
    m_backing.reset();
    Q_EMIT sceneShown();
}
