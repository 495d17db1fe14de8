#pragma once

// The measures of the wide window: when it takes the wide layout, how many cards a row holds,
// and whether the docked pane fits beside the content. Plain functions, so they are tested as
// tables; the `WideLayout` singleton hands them to QML.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace widelayout {

// A window grows into the wide layout at enterWidth and goes back below leaveWidth. The gap
// keeps a window resized about the edge from flipping between the two on every pixel.
constexpr double enterWidth = 900;
constexpr double leaveWidth = 860;
bool isWide(double windowWidth, bool wasWide);

constexpr double sidebarWidth = 232;
constexpr double sidebarCollapsedWidth = 72;

// The widths a grid's cells keep to: near the target, never wider than the most, and no
// narrower than the least unless the width holds a single cell.
struct CellRange {
    double least;
    double target;
    double most;
};
// Song cards of shelves and the library's grid.
constexpr CellRange cards{150, 180, 220};
// Wide tiles with a picture and a name beside it: playlists, categories, recent songs.
constexpr CellRange tiles{240, 300, 400};
int columnsFor(double width, double spacing, CellRange range = cards);
double cellWidthFor(double width, double spacing, CellRange range = cards);
// The width count cells take in a grid as wide as width: a full row's, or less where they fill
// only part of the first row, so that a few cells keep the width they have among many.
double rowWidthFor(double width, double spacing, int count, CellRange range = cards);

// The size a card's cover asks for: the smallest the image proxy serves that covers the card's
// side in pixels, and never more than cardCoverMost, what every card asked for before the
// phone's small cards took less.
constexpr int cardCoverMost = 256;
int cardCoverSize(double side, double pixelRatio);

// Lists of songs stay readable: rows no wider than this, centred in wider content.
constexpr double readableWidth = 960;

// The queue or lyrics pane docks beside the content only in a window this wide.
constexpr double paneWindowWidth = 1200;
bool paneFits(double windowWidth);
constexpr double paneLeast = 280;
constexpr double paneMost = 480;
constexpr double paneDefault = 340;
// A splitter position, or a saved width, kept within the pane's range.
double paneWidth(double requested);

} // namespace widelayout

class WideLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(double sidebarCollapsedWidth READ sidebarCollapsedWidth CONSTANT)
    Q_PROPERTY(double readableWidth READ readableWidth CONSTANT)
public:
    using QObject::QObject;
    double sidebarWidth() const { return widelayout::sidebarWidth; }
    double sidebarCollapsedWidth() const { return widelayout::sidebarCollapsedWidth; }
    double readableWidth() const { return widelayout::readableWidth; }
    Q_INVOKABLE bool isWide(double windowWidth, bool wasWide) const {
        return widelayout::isWide(windowWidth, wasWide);
    }
    Q_INVOKABLE int columnsFor(double width, double spacing) const {
        return widelayout::columnsFor(width, spacing);
    }
    Q_INVOKABLE double cardWidthFor(double width, double spacing) const {
        return widelayout::cellWidthFor(width, spacing);
    }
    Q_INVOKABLE int cardCoverSizeFor(double side, double pixelRatio) const {
        return widelayout::cardCoverSize(side, pixelRatio);
    }
    Q_INVOKABLE int tileColumnsFor(double width, double spacing) const {
        return widelayout::columnsFor(width, spacing, widelayout::tiles);
    }
    Q_INVOKABLE double rowWidthFor(double width, double spacing, int count) const {
        return widelayout::rowWidthFor(width, spacing, count);
    }
    Q_INVOKABLE double tileRowWidthFor(double width, double spacing, int count) const {
        return widelayout::rowWidthFor(width, spacing, count, widelayout::tiles);
    }
    Q_INVOKABLE bool paneFits(double windowWidth) const { return widelayout::paneFits(windowWidth); }
    Q_INVOKABLE double paneWidth(double requested) const { return widelayout::paneWidth(requested); }
};
