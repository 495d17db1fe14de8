/*
 * Turns window and content widths into layout decisions, as stateless functions. The grid measures
 * all rest on columnsFor: cellWidthFor divides the width by its count, and rowWidthFor builds on
 * both, so they must get the same spacing and range to agree. Non-finite input gets a fallback in
 * each function instead of reaching the arithmetic.
 */
#include "screens/shell/widelayout.h"

#include "catalog/vaultapi.h"

#include <algorithm>
#include <cmath>

namespace widelayout {

bool isWide(double windowWidth, bool wasWide) {
    if (!std::isfinite(windowWidth)) return wasWide;
    // At 880 the answer is whatever it was before.
    return windowWidth >= (wasWide ? leaveWidth : enterWidth);
}

int columnsFor(double width, double spacing, CellRange range) {
    if (!std::isfinite(width) || !std::isfinite(spacing) || width <= 0) return 1;
    spacing = std::max(0.0, spacing);
    const double span = width + spacing;
    // The fewest columns that keep every cell within the most, the most columns that keep
    // them above the least; between the two, the count nearest the target. Where the two
    // cross, the cap wins: no cell grows past the most.
    const int fewest = std::max(1, int(std::ceil(span / (range.most + spacing))));
    // Width 230 with spacing 10 and cards: fewest is 2, the floor gives 1, so two cells of 110
    // result.
    const int most = std::max(fewest, int(std::floor(span / (range.least + spacing))));
    const int nearest = int(std::lround(span / (range.target + spacing)));
    return std::clamp(nearest, fewest, most);
}

double cellWidthFor(double width, double spacing, CellRange range) {
    const int columns = columnsFor(width, spacing, range);
    if (!std::isfinite(width) || width <= 0) return 0;
    spacing = std::isfinite(spacing) ? std::max(0.0, spacing) : 0.0;
    return std::max(0.0, (width - (columns - 1) * spacing) / columns);
}

double rowWidthFor(double width, double spacing, int count, CellRange range) {
    if (count <= 0 || !std::isfinite(width) || width <= 0) return 0;
    const int columns = columnsFor(width, spacing, range);
    if (count >= columns) return width;
    spacing = std::isfinite(spacing) ? std::max(0.0, spacing) : 0.0;
    // Two cards in width 1000 with spacing 10: five columns of 192, so 394.
    return count * cellWidthFor(width, spacing, range) + (count - 1) * spacing;
}

int cardCoverSize(double side, double pixelRatio) {
    if (!std::isfinite(pixelRatio) || pixelRatio <= 0) pixelRatio = 1;
    // Tested before the cast below, since converting an oversized double to int is undefined.
    if (!std::isfinite(side) || side * pixelRatio >= cardCoverMost) return cardCoverMost;
    return std::min(cardCoverMost, VaultAPI::proxyWidth(int(std::ceil(std::max(0.0, side * pixelRatio)))));
}

bool paneFits(double windowWidth) {
    return std::isfinite(windowWidth) && windowWidth >= paneWindowWidth;
}

double paneWidth(double requested) {
    // std::clamp would pass NaN through; zero is finite and gives paneLeast.
    if (!std::isfinite(requested)) return paneDefault;
    return std::clamp(requested, paneLeast, paneMost);
}

} // namespace widelayout
