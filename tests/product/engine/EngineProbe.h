#pragma once

#include "product/engine/LimiterCore.h"
#include "product/engine/TarvoProcessor.h"

namespace tarvo
{
/** The tests' one view into the processor's engine: what the stages hold after the last chunk,
    read only, and two switches that put back the engine's earlier ways for comparison. */
struct EngineProbe
{
    explicit EngineProbe (TarvoProcessor& p) : processor (p) {}

    /** The latency-change fade's state (a FadeState value). */
    int fadeState() const { return processor.core->fade.getState(); }

    const MainLimiter& mainLimiter() const { return processor.core->mainLimiter; }
    const CatchStage& catchStage() const { return processor.core->catchStage; }
    const ClipStage& clipStage() const { return processor.core->clipStage; }

    /** The window and delay in force, in host samples. */
    int appliedWindow() const { return processor.appliedWindow; }
    int appliedDelay() const { return processor.appliedDelay; }

    /** Runs the clipped branch even while its mix stays 0, as the stage did before it learnt to skip it. */
    void keepClipBranchRunning (bool shouldRun) { processor.core->clipStage.setAlwaysRunning (shouldRun); }

    /** The envelopes' release depth and reduction readout as the engine computed them before its
        faster arithmetic: the library's logarithm and an exact division. */
    void useReferenceArithmetic (bool shouldUseReference)
    {
        processor.core->mainLimiter.setReferenceArithmetic (shouldUseReference);
        processor.core->catchStage.setReferenceArithmetic (shouldUseReference);
    }

private:
    TarvoProcessor& processor;
};
} // namespace tarvo
