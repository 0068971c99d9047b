#pragma once

class QAbstractScrollArea;

// Lets a left press and drag on the empty part of a wide table move it sideways, as the hint
// beside such tables says. Presses are passed on at once, so a click selects or opens as before and
// buttons placed in cells (which take their own presses) are never held back; only a move beyond
// the drag distance scrolls, and that move is not taken as a selection.
namespace DragScroll {
void install(QAbstractScrollArea *area);
}
