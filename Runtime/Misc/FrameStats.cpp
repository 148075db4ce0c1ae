/*
 * Hands the frame loop's timing sums to the shell field by field, so the two records need not
 * share a layout.
 */
#include "Runtime/Misc/FrameStats.h"

void CopyFrameStats(const FrameStats& stats, QueltFrameStats& out)
{
    out.fixedBehaviourTime = stats.fixedBehaviourTime;
    out.physicsFixedTime = stats.physicsFixedTime;
    out.behaviourTime = stats.behaviourTime;
    out.delayedCallTime = stats.delayedCallTime;
    out.skinningTime = stats.skinningTime;
    out.animationTime = stats.animationTime;
    out.renderTime = stats.renderTime;
    out.fixedUpdateCount = stats.fixedUpdateCount;
}
