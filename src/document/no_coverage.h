#pragma once

// Marks a function that coverage-guided fuzzing should not trace: per-cell and
// per-pixel loops, whose compares run hundreds of thousands of times a run and
// say nothing about the input's structure. Tracing them made the fuzz targets
// that read whole designs too slow to mutate. No effect outside a fuzz build.
#if defined(__clang__)
#define HANKO_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define HANKO_NO_COVERAGE
#endif
