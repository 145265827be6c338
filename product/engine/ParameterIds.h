#pragma once

/** The limiter's parameter IDs, shared by the processor, the layout, the factory presets and
    the editor's controls. */
namespace tarvo::ids
{
inline constexpr const char* gain = "gain";
inline constexpr const char* ceiling = "ceiling";
inline constexpr const char* release = "release";
inline constexpr const char* lookahead = "lookahead";
inline constexpr const char* style = "style";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* dither = "dither";
inline constexpr const char* autoRelease = "autoRelease";
inline constexpr const char* noiseShaping = "noiseShaping";
inline constexpr const char* link = "link";
} // namespace tarvo::ids
