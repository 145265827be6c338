/*
 * Builds a circular arc through JUCE's elliptical call, with equal radii and no rotation.
 */
#include "framework/ui/ArcPath.h"

namespace varnel
{
juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}
} // namespace varnel
