#include "framework/ui/tessel/PlateRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
// The control plate's panel, rendered from scratch as the cache does after a size, scale or finish
// change; range(0) is the render scale in tenths.
void plateRender (benchmark::State& state)
{
    constexpr int width = 536, height = 133;
    const auto scale = (float) state.range (0) / 10.0f;

    for (auto _ : state)
    {
        auto image = varnel::tessel::renderPlate (width, height, scale, varnel::tessel::Finish::purple, 23,
                                                  varnel::tessel::plate::glowCentreFor (width),
                                                  varnel::tessel::plate::cornerCutFor (width));
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (plateRender)->Arg (20)->Arg (30)->Arg (40)->Unit (benchmark::kMillisecond);
} // namespace
