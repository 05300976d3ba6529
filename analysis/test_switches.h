// Hooks for tests, in one place: switches that steer a solve onto one of its
// paths, so that a test can compare the paths on one input, and counters of
// what the solves held. zelk itself never sets the switches and runs with the
// values given here; zelk_reset restores them and clears the counters.
#pragma once

#include <cstddef>

#include "elimination.h"

struct test_switches {
    kernel_set kernels = KERNELS_AUTO; // the elimination's kernels: a set that runs here
    bool full_only = false;            // solve every stiffness system over the full table
    bool plain_only = false;           // solve it there by the plain loops
    bool no_check_memory = false;      // the check of the solution cannot have its memory
};
extern test_switches test_switch;

/// Holds test_switch as it stood when the guard was made and restores it
/// when the guard goes: a test steers the switches within a guard's scope,
/// so that a failed assertion leaves no later test on another path.
struct switch_guard {
    const test_switches saved = test_switch; // the switches to restore
    switch_guard() = default;
    switch_guard(const switch_guard &) = delete;
    switch_guard &operator=(const switch_guard &) = delete;
    ~switch_guard() { test_switch = saved; }
};

/// What the solves of this process held, for tests: the values stored by the
/// last stiffness envelope, and how many full tables were assembled.
struct stiffness_counts {
    std::size_t envelope_values = 0; // values held by the last envelope
    int full_tables = 0;             // full tables assembled
};
extern stiffness_counts stiffness_use;
