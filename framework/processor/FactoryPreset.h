#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace varnel
{
/** One (parameter ID, plain value) pair of a factory preset. */
struct ParamValue
{
    juce::String id;
    float value = 0.0f;
};

/** A preset compiled into the product: name, category (may be empty), the values it sets
    and a one-line description. Parameters it doesn't list keep their defaults when loaded. */
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<ParamValue> values;
    juce::String description;
};
} // namespace varnel
