// The report of the check of the solution on standard error: after the
// results, what the estimate found and which pivots were lost; before the
// run's error, what stopped the solve. Each part writes its own lines, in
// this order: the spoiled answer, the lost pivots, the node whose correction
// is largest, the advice on lost pivots.
#include <cmath>
#include <cstdio>

#include "accuracy.h"
#include "analysis.h"

namespace {

// An answer whose estimated error, of the displacements or of the bar
// forces, exceeds this fraction is spoiled. Measured against
// extended-precision solves of 91,723 trusses (bench/accuracy_survey.py),
// every answer off by more than 2% was estimated past 0.1% or named a lost
// pivot, and none right to 0.05% was estimated past it.
constexpr double error_limit = 0.001;

// Writes a fraction as a percentage into `text`: two significant digits, or
// whole percent from 100% to 99999%.
const char *percent(char *text, std::size_t size, double fraction) {
    const double p = 100 * fraction;
    std::snprintf(text, size, p >= 99.5 && p < 99999.5 ? "%.0f%%" : "%.2g%%", p);
    return text;
}

// True when the loads, every displacement and every reaction are finite.
bool solution_finite() {
    for (int i = 0; i < 2 * nn; i++)
        if (!std::isfinite(qorig[i]) || !std::isfinite(d[i]) || (v[i] < 0 && !std::isfinite(q[i])))
            return false;
    return true;
}

// Node and axis (1-based) of 0-based equation `eq`, by the equation codes in v.
void node_axis(int eq, int *node, int *axis) {
    int i = 0;
    while (v[i] != eq)
        i++;
    *node = i / 2 + 1;
    *axis = i % 2 + 1;
}

// Names the pivot p of equation eq: a mechanism there, or stiffness below
// what single precision holds.
void warn_pivot(int eq, float p) {
    char text[96];
    int node, axis;
    node_axis(eq, &node, &axis);
    aviso(programa, warning_text(text, sizeof text,
                                 "node %d, axis %d: pivot %.2g: a mechanism, or rounding lost it",
                                 node, axis, double(p)));
}

// What the estimate found: infinite or undefined values in the solution, a
// correction that is not finite, or an estimate past error_limit. Returns
// whether the answer is spoiled by the estimate.
bool report_estimate(const accuracy_report &acc, bool values) {
    const bool spoiled = !acc.finite || acc.displacement > error_limit || acc.force > error_limit;
    char text[96], du[16], dn[16];
    if (!values)
        aviso(programa, "the solution holds infinite or undefined values: it is spoiled");
    else if (!acc.finite)
        aviso(programa, "spoiled: the check of the solution met infinite or undefined values");
    else if (spoiled)
        aviso(programa, warning_text(text, sizeof text,
                                     "spoiled: displacements off by about %s, bar forces by %s",
                                     percent(du, sizeof du, acc.displacement),
                                     percent(dn, sizeof dn, acc.force)));
    return values && spoiled;
}

// Which pivots were lost: each of the first max_lost_kept by node and axis,
// then how many more. Returns whether equation `eq` was named.
bool report_lost_pivots(const accuracy_report &acc, int eq) {
    bool named = false;
    for (int k = 0; k < acc.lost_kept; k++) {
        const lost_pivot &p = acc.lost[std::size_t(k)];
        warn_pivot(p.equation, p.pivot);
        named = named || p.equation == eq;
    }
    char text[96];
    if (acc.lost_count > acc.lost_kept)
        aviso(programa, warning_text(text, sizeof text, "%d more pivots lost like these",
                                     acc.lost_count - acc.lost_kept));
    return named;
}

// The node whose correction is largest, in a spoiled answer.
void report_worst(int eq) {
    char text[96];
    int node, axis;
    node_axis(eq, &node, &axis);
    aviso(programa, warning_text(text, sizeof text,
                                 "node %d, axis %d: off the most (a mechanism moves here, if any)",
                                 node, axis));
}

} // namespace

void report_check() {
    const accuracy_report &acc = last_accuracy;
    if (!acc.skipped && !acc.estimated) return;
    // Whether the solution holds infinite or undefined values needs no
    // memory: said also where the check was skipped.
    const bool values = solution_finite();
    if (acc.skipped) {
        std::fflush(sio_out); // the warnings follow the results also where both streams meet
        if (!values)
            aviso(programa, "the solution holds infinite or undefined values: it is spoiled");
        aviso(programa, "the solution was not checked: no memory for the check");
        return;
    }
    const bool spoiled = !acc.finite || acc.displacement > error_limit || acc.force > error_limit;
    if (values && !spoiled && acc.lost_count == 0) return;
    std::fflush(sio_out);
    const bool estimate_spoiled = report_estimate(acc, values);
    const bool worst_named = report_lost_pivots(acc, acc.worst);
    if (estimate_spoiled && acc.worst >= 0 && !worst_named) report_worst(acc.worst);
    if (acc.lost_count > 0)
        aviso(programa, "a bar or a support may be missing where a pivot is lost");
}

void report_stop() {
    const accuracy_report &acc = last_accuracy;
    std::fflush(sio_out);
    if (acc.zero_length_bar >= 0) {
        const int b = acc.zero_length_bar;
        char text[96];
        aviso(programa,
              warning_text(text, sizeof text, "bar %d, from node %d to node %d, has zero length",
                           b + 1, ndb[2 * b], ndb[2 * b + 1]));
    } else if (acc.zero_pivot >= 0) {
        warn_pivot(acc.zero_pivot, acc.zero_pivot_value);
        aviso(programa, "a bar or a support may be missing where a pivot is lost");
    }
}
