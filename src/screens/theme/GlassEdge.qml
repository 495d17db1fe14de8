import QtQuick
import Aurelin

// The light-catching rim laid over glass: a 1-px rounded outline inside the item's bounds,
// bright at the top and faint at the bottom. A Rectangle border takes no gradient, and glass
// is see-through, so the ring cannot be what a cover leaves of a shape behind it.
RimLine {
    topColor: Theme.glassEdgeTop
    bottomColor: Theme.glassEdgeBottom
}
