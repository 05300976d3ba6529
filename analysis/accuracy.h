// How far a solve's answer may be from the exact answer of the truss as read:
// one step of iterative refinement, used only as an estimate, whose residual
// takes each bar's stiffness in double precision from the data; the pivots
// that lost nearly all of their diagonal; and what stopped a solve. The
// report of all three on standard error lives beside the check.
#pragma once

#include <array>
#include <cstddef>

#include "page_block.h"
#include "structure_io.h"

/// A pivot that is negative or zero to rounding beside its diagonal.
struct lost_pivot {
    int equation; // 0-based equation number
    float pivot;  // the pivot as printed
};

/// Lost pivots kept for the warnings; the rest are only counted.
constexpr int max_lost_kept = 10;

/// What the check of the printed solve found, and why a solve found none.
/// Every field has its storage here: filling it never asks for memory.
struct accuracy_report {
    // What the estimate found.
    bool estimated = false;  // the printed solve was completed and estimated
    bool skipped = false;    // the printed solve was not checked: no memory for it
    bool finite = true;      // the correction is finite
    double displacement = 0; // largest correction over the largest displacement
    double force = 0;        // largest bar force correction over the force scale
    int worst = -1;          // equation of the largest correction; -1: none
    // Which pivots were lost.
    int lost_count = 0;                           // pivots lost, all of them
    int lost_kept = 0;                            // of them kept in `lost`
    std::array<lost_pivot, max_lost_kept> lost{}; // the first lost_kept, in equation order
    // What stopped the solve.
    int zero_pivot = -1;        // equation whose pivot was exactly zero; -1: none
    float zero_pivot_value = 0; // that pivot as printed (0 or -0)
    int zero_length_bar = -1;   // 0-based bar of zero length that stopped the solve; -1: none
};

/// A pivot is lost when it is negative or at most this fraction of its
/// diagonal (2^-21: four units of single-precision rounding of the
/// diagonal). Where the factors lose a node held by nearly collinear bars
/// loaded along them, the correction cannot tell the error and the named
/// pivot is the only warning: measured against extended-precision solves,
/// those answers held a pivot of at most 2.0e-7 of the diagonal, some above
/// 2^-23; at 2^-21, 41 of 36,698 right answers named one.
constexpr double lost_pivot_fraction = 0x1p-21;

/// The check of the solve whose results are printed: each solve replaces it.
extern accuracy_report last_accuracy;

/// The factors that an elimination without row exchanges left in its table:
/// entry (r, c) of row r is row(r)[c - first(r)] for first(r) <= c <= last(r),
/// zero outside; below the diagonal the L factors as they stood at their step,
/// above it the U rows divided by their pivots.
struct factor_rows {
    const float *const *row; // row[r]: entry (r, first[r])
    const int *first;        // null: every row starts at column 0
    const int *last;         // null: every row ends at column n-1
    int n;
};

/// The arrays of one check, on pages of their own, so that giving them back
/// returns their address space as it was: had before the solve writes
/// anything, so that the check never has to ask for memory after it.
class accuracy_work {
  public:
    /// Sizes the arrays for n equations, zero-filled; false, holding
    /// nothing, when the memory cannot be had.
    bool take(int n);
    /// Gives the arrays back.
    void release();

    float *diag() const { return diag_; }          // each equation's diagonal before elimination
    float *piv() const { return piv_; }            // each equation's pivot
    double *residual() const { return residual_; } // the residual, then the correction

  private:
    page_block block_; // diag, piv, then the residual's doubles
    float *diag_ = nullptr;
    float *piv_ = nullptr;
    double *residual_ = nullptr;
};

/// Fills `block` (OUT) with the stiffness block k11, k12, k21, k22 of bar
/// `bar` in double precision from the data as read: its coordinates, the
/// area it is solved with (its own under strict sizing) and its modulus.
void exact_block(int bar, double block[4]);

/// Checks the solution `a` (the ni free displacements) of the truss as read,
/// with the loads q at free degrees of freedom and the prescribed
/// displacements d: the residual in double precision from each bar's
/// exact_block, the correction through the factors `f` and the pivots in
/// `w`, and from it the estimates: of the displacements, the correction; of
/// the bar forces, the forces as printed against those of the corrected
/// displacements. Names the pivots lost beside their diagonals in `w`.
/// Stores the result in last_accuracy; asks for no memory.
void check_accuracy(const factor_rows &f, accuracy_work &w, const float *a);

/// Forgets the last check (nothing estimated, nothing stopped the solve).
void reset_accuracy();

/// Writes on standard error, after the results, what the check of the
/// printed solve found: infinite or undefined values in the solution, an
/// estimate past the threshold (with the node whose correction is largest),
/// the lost pivots, or that the check was skipped. Writes nothing for a
/// right answer without a lost pivot.
void report_check();

/// Writes on standard error, before the run's error, what stopped the
/// solve: a bar of zero length or an exactly zero pivot.
void report_stop();
