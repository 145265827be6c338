/*
 * Repeated heights only move a held point, which is written once the height changes, the trace
 * lifts or the caller finishes.
 */
#include "product/editor/screen/TraceBuilder.h"

namespace tarvo
{
void TraceBuilder::add (float x, float y)
{
    if (! penDown)
    {
        path.startNewSubPath (x, y);
        penDown = true;
        runPending = false;
        lastY = y;
        return;
    }

    if (y == lastY)
    {
        heldX = x;
        runPending = true;
        return;
    }

    // Without the held point, the new segment would slope across the whole flat run.
    finish();
    path.lineTo (x, y);
    lastY = y;
}

void TraceBuilder::lift()
{
    finish();
    penDown = false;
}

void TraceBuilder::finish()
{
    if (runPending)
        path.lineTo (heldX, lastY);
    runPending = false;
}
} // namespace tarvo
