// The steps that the plain solve and the strict-sizing cycles share: the walk
// over a bar's stiffness terms, the stiffness K over its envelope, assembly,
// the solution of the system, the printing of its pivots and results.
#pragma once

#include "analysis.h"
#include "elimination.h"

/// Calls term(row, col, w) for the sixteen terms of bar `bar`'s block, in the
/// order of assembly: row end, row axis, column end, column axis; row and col
/// are degrees of freedom, w the block's value with the sign of the ends. The
/// assembly (float blocks) and the check of the solution (double blocks) walk
/// the terms through it alike.
template <class T, class F> void for_each_term(int bar, const T block[4], F &&term) {
    const int node[2] = {ndb[2 * bar], ndb[2 * bar + 1]};
    for (int e = 0; e < 2; e++)
        for (int j = 0; j < 2; j++) {
            const int row = node_dof(node[e], j);
            for (int f = 0; f < 2; f++)
                for (int n = 0; n < 2; n++) {
                    const int col = node_dof(node[f], n);
                    term(row, col, e == f ? block[2 * j + n] : -block[2 * j + n]);
                }
        }
}

/// Allocates K (OUT) over the envelope of the equations that the bars couple,
/// by the equation codes in v; ends the run with "out of memory" when it
/// cannot be had. The envelope depends only on the bars and the codes.
void alloc_stiffness(envelope_table &K);

/// Adds the stiffness block of bar `bar` into K, KRg, the right-hand side `a`
/// and (for prescribed degrees of freedom) the loads q, by the equation codes in v.
void assemble_bar(int bar, const float block[4], envelope_table &K, Kmatrix KRg, float *a);

/// Solves the assembled system K a = rhs (`blocks`: the four values of every
/// bar's block, as assembled): over the envelope when that gives the plain
/// loops' values, else over a full table assembled again from the blocks,
/// whose want of memory ends the run with "out of memory". Prints every pivot
/// through `print`; returns SOLVE_OK or SOLVE_ZERO_PIVOT. When `check` (the
/// solve whose results are printed), checks the solution into last_accuracy,
/// or marks it skipped where the check's memory cannot be had: before the
/// solve, and again after the full table, which is had with the check's
/// arrays given back. An exactly zero pivot is recorded there in any case. K
/// is released when the full table is needed, else left as working space.
int solve_stiffness(envelope_table &K, const float_list &blocks, float *a, bool check,
                    pivot_printer print, void *ctx);

/// How print_pivot shows the pivot lines of a solve.
struct pivot_lines {
    const char *indent; // after the '#': "" in the plain solve, " " in a sizing cycle
    bool show;          // false: no lines
};

/// The pivot printer of the solves: prints "#<indent> equation k pivot: p"
/// when the pivot_lines at ctx say show.
void print_pivot(int k, float p, void *ctx);

/// What print_results shows of a solve and what it adds up.
struct result_lists {
    bool show = false;          // the lists E, N and R, with their headings
    bool all_exertions = false; // the exertion kernel runs also when the lists are not shown
    bool volumes = false;       // -q: the stress volumes after list N, NoMq after list R
    double *sum = nullptr;      // OUT: coordinate times reaction added, when not null
};

/// From the solution `a` of an assembled system: runs the strain kernel on
/// every bar (list E), the exertion kernel when `show` or `all_exertions`
/// (list N; it also adds the stress-volume totals), then turns the loads at
/// constrained degrees of freedom into reactions (list R) with KRg, as
/// reactions() does, copying `a` into d. The kernels print only what their
/// state allows (nothing of a sizing cycle before convergence).
void print_results(const float *a, Kmatrix KRg, const result_lists &what);
