#pragma once
// Marks a function whose loops run once per pixel and branch only on pixel values: the fuzzing
// build leaves it out of its coverage feedback, which would otherwise trace every comparison of
// every pixel and cost more than the reading it guides. Address and undefined-behaviour checks
// stay on.
#if defined(__clang__)
#define TAVIK_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define TAVIK_PIXEL_LOOP
#endif
