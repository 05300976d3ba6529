// Measures what subnormal single-precision numbers cost this processor: the
// multiply-subtract loop of the elimination's updates, y[i] = y[i] - l * u[i],
// timed on normal numbers, on subnormal operands and results, and on normal
// operands whose products underflow into subnormal results. Each loop is
// compiled as the compiler makes it: scalar, vectorized for the build's
// target, and on x86-64 also for AVX2 and for AVX-512 (run only where the
// processor has them). Like zelk, it never sets flush-to-zero.
//
// Usage: subnormal_cost [ELEMENTS_TIMES_MILLION]   (default 100: 1e8 updates)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int length = 1024; // y and u together: 8 KiB, held in the L1 cache

// One pass of the update over the row; noinline, so that every variant is the
// same loop compiled once for its target.
#if defined(__clang__)
__attribute__((noinline)) void update_scalar(float *y, const float *u, float l) {
#pragma clang loop vectorize(disable) interleave(disable)
    for (int i = 0; i < length; i++) y[i] = y[i] - l * u[i];
}
#elif defined(__GNUC__)
__attribute__((noinline, optimize("no-tree-vectorize"))) void update_scalar(float *y, const float *u, float l) {
    for (int i = 0; i < length; i++) y[i] = y[i] - l * u[i];
}
#endif

__attribute__((noinline)) void update_vector(float *y, const float *u, float l) {
    for (int i = 0; i < length; i++) y[i] = y[i] - l * u[i];
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) void update_avx2(float *y, const float *u, float l) {
    for (int i = 0; i < length; i++) y[i] = y[i] - l * u[i];
}

__attribute__((noinline, target("avx512f"))) void update_avx512(float *y, const float *u, float l) {
    for (int i = 0; i < length; i++) y[i] = y[i] - l * u[i];
}
#endif

using update_fn = void (*)(float *, const float *, float);

// Seconds for `passes` passes of `update` over y and u (filled with y0 and
// u0), l alternating between +l0 and -l0 so that y comes back to y0 every
// two passes and its values stay of one kind; the least of five runs.
double seconds(update_fn update, float y0, float u0, float l0, long passes) {
    std::vector<float> y(length), u(length, u0);
    double best = 1e300;
    for (int run = 0; run < 5; run++) {
        std::fill(y.begin(), y.end(), y0);
        const auto start = std::chrono::steady_clock::now();
        for (long p = 0; p < passes; p++) update(y.data(), u.data(), p % 2 ? -l0 : l0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        if (y[length / 2] != y0) { // the pass count is even: y is back where it started
            std::fprintf(stderr, "subnormal_cost: y did not come back to its start\n");
            std::exit(1);
        }
    }
    return best;
}

struct Data {
    const char *name;
    float y0, u0, l0;
};

// ORDER: the columns printed
const Data data[] = {
    {"normal", 1.0f, 0.75f, 0.5f},
    {"subnormal", 4e-39f, 2e-39f, 0.5f},         // operands and results below 2^-126
    {"underflowing", 4e-39f, 2e-20f, 1e-19f},    // normal operands, subnormal products
};

void row(const char *name, update_fn update, long passes) {
    std::printf("%-8s", name);
    for (const Data &d : data) std::printf("  %12.4f", seconds(update, d.y0, d.u0, d.l0, passes));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    const long millions = argc > 1 ? std::atol(argv[1]) : 100;
    if (millions <= 0) {
        std::fprintf(stderr, "usage: subnormal_cost [ELEMENTS_TIMES_MILLION]\n");
        return 2;
    }
    long passes = millions * 1000000 / length;
    passes += passes % 2; // even, so that y comes back
    std::printf("%ld updates y - l * u in single precision, seconds (least of 5 runs)\n",
                passes * length);
    std::printf("%-8s  %12s  %12s  %12s\n", "loop", data[0].name, data[1].name, data[2].name);
    row("scalar", update_scalar, passes);
    row("vector", update_vector, passes);
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) row("avx2", update_avx2, passes);
    if (__builtin_cpu_supports("avx512f")) row("avx512", update_avx512, passes);
#endif
    return 0;
}
