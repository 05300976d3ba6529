// The check of a solve: the residual of the free equations in double
// precision, computed from each bar's stiffness formed in double precision
// from the data as read, so that the estimate measures the distance to the
// answer of the truss itself and not of the system rounded to single
// precision as assembled; the correction that the elimination's own factors
// make of it, in double precision and not applied; the error of the
// displacements that the correction shows, and of the bar forces as printed
// against those of the corrected displacements; the pivots that lost nearly
// all of their diagonal.
#include "accuracy.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "analysis.h"
#include "solve_work.h"

void reset_accuracy() {
    last_accuracy = accuracy_report();
}

bool accuracy_work::take(int n) {
    release();
    const std::size_t m = std::size_t(n);
    if (!block_.alloc(4 * m)) return false;
    float *p = block_.data();
    diag_ = p;
    piv_ = p + m;
    // The doubles start 8*n bytes into the page-aligned block: aligned.
    if (m > 0) residual_ = ::new (static_cast<void *>(p + 2 * m)) double[m]();
    return true;
}

void accuracy_work::release() {
    block_.release();
    diag_ = piv_ = nullptr;
    residual_ = nullptr;
}

namespace {

// Degree of freedom of end e, axis j of bar `bar`.
int dof(int bar, int e, int j) {
    return node_dof(ndb[2 * bar + e], j);
}

// A pivot lost beside its diagonal: negative (-inf included) or at most
// lost_pivot_fraction of it. An undefined or +inf pivot is neither.
bool lost(float p, float diag) {
    if (std::isnan(p) || p == HUGE_VALF) return false;
    return double(p) <= lost_pivot_fraction * std::fabs(double(diag));
}

// Sum of row[c - base] * x[c] for c = lo .. hi-1, in double precision, in
// four partial sums so that the additions do not wait on each other. Column c
// always goes to partial sum c mod 4: a table that stores more columns adds
// only exact zeros, and the sum keeps its bits whatever the table's layout.
double dot(const float *row, int base, const double *x, int lo, int hi) {
    double s[4] = {0, 0, 0, 0};
    int c = lo;
    for (; c < hi && (c & 3) != 0; c++)
        s[c & 3] += double(row[c - base]) * x[c];
    for (; c + 4 <= hi; c += 4)
        for (int j = 0; j < 4; j++)
            s[j] += double(row[c + j - base]) * x[c + j];
    for (; c < hi; c++)
        s[c & 3] += double(row[c - base]) * x[c];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// Solves L U x = r in place: x holds r on entry.
void substitute(const factor_rows &f, const float *piv, double *x) {
    const int n = f.n;
    auto first = [&](int r) { return f.first ? f.first[r] : 0; };
    auto last = [&](int r) { return f.last ? f.last[r] : n - 1; };
    for (int r = 0; r < n; r++) {
        const int lo = first(r);
        x[r] = (x[r] - dot(f.row[r], lo, x, lo, r)) / double(piv[r]);
    }
    for (int k = n - 2; k >= 0; k--)
        x[k] -= dot(f.row[k], first(k), x, k + 1, last(k) + 1);
}

// Error over scale: 0 for no error; 1 (all of it) where the scale is zero
// and the error is not: the printed values are zero, the exact ones not.
double ratio(double err, double scale) {
    return err == 0 ? 0.0 : scale == 0 ? 1.0 : err / scale;
}

// One bar of the truss as read, in double precision: its projections, end
// minus start, its axial stiffness EA with the area it is solved with (its
// own under strict sizing) and its squared length.
struct exact_bar {
    double lx, ly, EA, L2;
};

exact_bar exact(int bar) {
    exact_bar x;
    x.lx = double(cdn[dof(bar, 1, 0)]) - double(cdn[dof(bar, 0, 0)]);
    x.ly = double(cdn[dof(bar, 1, 1)]) - double(cdn[dof(bar, 0, 1)]);
    const int s = sb[bar] - 1;
    const double area = Destricto ? double(Aest[bar]) : double(As[s]);
    x.EA = area * double(E[ms[s] - 1]);
    x.L2 = x.lx * x.lx + x.ly * x.ly;
    return x;
}

} // namespace

void exact_block(int bar, double block[4]) {
    const exact_bar x = exact(bar);
    const double t = x.EA / (x.L2 * std::sqrt(x.L2));
    block[0] = t * x.lx * x.lx;
    block[1] = t * x.lx * x.ly;
    block[2] = block[1];
    block[3] = t * x.ly * x.ly;
}

void check_accuracy(const factor_rows &f, accuracy_work &w, const float *a) {
    accuracy_report rep;
    rep.estimated = true;

    // Pivots: the stiffness of a stable truss is positive definite, so every
    // pivot stays positive and keeps a fair part of its diagonal. A bar of
    // negative stiffness (EA below zero) voids that, and its pivots are left
    // alone.
    bool definite = true;
    for (int b = 0; b < nb && definite; b++)
        if (exact(b).EA < 0) definite = false;
    for (int k = 0; definite && k < f.n; k++)
        if (lost(w.piv()[k], w.diag()[k])) {
            if (rep.lost_kept < max_lost_kept)
                rep.lost[std::size_t(rep.lost_kept++)] = {k, w.piv()[k]};
            rep.lost_count++;
        }

    // Every displacement as solved, the prescribed ones included.
    auto disp = [&](int i) { return v[i] >= 0 ? double(a[v[i]]) : double(d[i]); };

    // Residual of the free equations: the loads minus what the bars of the
    // truss as read take, term by term as the assembly adds them.
    double *x = w.residual();
    std::fill(x, x + f.n, 0.0);
    bool loaded = false; // a load acts at a free degree of freedom
    for (int i = 0; i < 2 * nn; i++)
        if (v[i] >= 0) {
            x[v[i]] = double(q[i]);
            loaded = loaded || q[i] != 0;
        }
    for (int b = 0; b < nb; b++) {
        double block[4];
        exact_block(b, block);
        for_each_term(b, block, [&](int row, int col, double t) {
            if (v[row] >= 0) x[v[row]] -= t * disp(col);
        });
    }
    substitute(f, w.piv(), x);

    // Displacements: the largest correction against the largest displacement.
    auto corr = [&](int i) { return v[i] >= 0 ? x[v[i]] : 0.0; };
    double umax = 0, dmax = 0;
    for (int i = 0; i < 2 * nn; i++)
        umax = std::max(umax, std::fabs(disp(i)));
    for (int r = 0; r < f.n; r++) {
        if (!std::isfinite(x[r])) rep.finite = false;
        if (std::fabs(x[r]) > dmax) {
            dmax = std::fabs(x[r]);
            rep.worst = r;
        }
    }
    // Bar forces: the largest difference between a force as printed (from
    // the displacements as solved, in single precision) and the force of the
    // corrected displacements in the truss as read, against the largest of
    // those. Where no load acts at a free degree of freedom, the forces may
    // be zero to rounding (a settlement of a statically determinate truss):
    // then the scale is at least the force that each moved support would
    // bring into the bars that reach it if they resisted it. A load keeps
    // the real forces as the scale, which a stiff bar's movement would dwarf.
    double nmax = 0, floor = 0, cmax = 0;
    for (int b = 0; b < nb; b++) {
        const exact_bar x = exact(b);
        const int s0 = dof(b, 0, 0), s1 = dof(b, 0, 1), e0 = dof(b, 1, 0), e1 = dof(b, 1, 1);
        const double dx = disp(e0) + corr(e0) - disp(s0) - corr(s0);
        const double dy = disp(e1) + corr(e1) - disp(s1) - corr(s1);
        const double n_exact = x.EA / x.L2 * (x.lx * dx + x.ly * dy); // EA/L times the elongation
        float u[4];
        end_displacements(b, a, u);
        const double c = std::fabs(double(bar_force(b, u)) - n_exact);
        nmax = std::max(nmax, std::fabs(n_exact));
        if (!std::isfinite(c)) rep.finite = false;
        cmax = std::max(cmax, c);
        if (loaded) continue;
        double moved = 0;
        for (int i : {s0, s1, e0, e1})
            if (v[i] < 0) moved = std::max(moved, std::fabs(double(d[i])));
        const double ea_l = std::fabs(x.EA / std::sqrt(x.L2));
        if (moved > 0) floor = std::max(floor, ea_l * moved);
    }
    rep.displacement = ratio(dmax, umax);
    rep.force = ratio(cmax, std::max(nmax, floor));
    if (!std::isfinite(rep.displacement) || !std::isfinite(rep.force)) rep.finite = false;
    last_accuracy = rep;
}
