/*
 * Ties an undo batch to a C++ scope, so leaving the scope by an early return still closes the
 * transaction.
 */
#include "framework/processor/ScopedUndoBatch.h"

#include "framework/processor/VarnelProcessor.h"

namespace varnel
{
juce::UndoManager* findUndoManager (juce::AudioProcessorValueTreeState& parameters)
{
    if (auto* processor = dynamic_cast<VarnelProcessor*> (&parameters.processor))
        return &processor->undoManager;
    return parameters.undoManager;
}

ScopedUndoBatch::ScopedUndoBatch (juce::AudioProcessorValueTreeState& parameters, const juce::String& transactionName)
    : processor (dynamic_cast<VarnelProcessor*> (&parameters.processor))
{
    if (processor != nullptr)
        processor->beginUndoBatch (transactionName);
}

ScopedUndoBatch::~ScopedUndoBatch()
{
    // Tests the pointer stored at construction, so a batch ends here exactly when the constructor
    // began one.
    if (processor != nullptr)
        processor->endUndoBatch();
}
} // namespace varnel
