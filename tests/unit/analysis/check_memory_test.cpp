// The check of the solution never ends a run nor changes what it prints:
// with any one allocation of a run failing, zelk ends with its memory error
// or prints what it prints without the failure; and near the address-space
// limit the full table is had as in a run without the check.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "accuracy.h"
#include "analysis.h"
#include "test_switches.h"
#include "zelk_run.h"

// GCC pairs the library's operator new with these free calls where it inlines
// both, not seeing that the new below is malloc too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every operator new of this test program goes through here: when armed,
// the allocation that brings `fail_in` to zero throws, as a real want of
// memory would.
namespace {
long fail_in = -1; // allocations left before one fails; -1: none fails
long allocations = 0;
} // namespace

void *operator new(std::size_t n) {
    if (fail_in >= 0 && fail_in-- == 0) throw std::bad_alloc();
    allocations++;
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
    return operator new(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Failing {
    SioRun run;
    bool failed = false;  // the armed allocation was reached
    bool escaped = false; // std::bad_alloc left zelk_main: a real run would abort
};

// Runs zelk on `input` with the allocation numbered `n` (from 0, counted
// from the start of zelk_main) failing; n < 0: none.
Failing run_failing(const std::string &input, std::vector<std::string> words, long n) {
    Failing f;
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    long left = -1; // fail_in when the run ended: -1 once the armed allocation was reached
    struct Disarm {
        long &left;
        ~Disarm() {
            left = fail_in;
            fail_in = -1;
        }
    };
    f.run = sio_run(input, [&] {
        zelk_reset();
        Disarm disarm{left};
        fail_in = n;
        try {
            zelk_main(int(words.size()), argv.data());
        } catch (const std::bad_alloc &) {
            f.escaped = true;
        }
    });
    f.failed = n >= 0 && left < 0;
    return f;
}

bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Steered {
    const char *name;
    const char *input;
    std::vector<std::string> words;
    const char *stderr_holds; // what the unfailed run warns
};

TEST(CheckMemory, AnyOneAllocationFailingEndsWithTheMemoryErrorOrChangesNothing) {
    const std::vector<Steered> runs = {
        {"a lost pivot",
         "C 0 0  3.0005 6  6 12\nB 1 2 1  2 3 1\nS 1 1\nM 1\nV 1 1 0 1 2 0 3 1 0 3 2 0\n"
         "Q 2 1 1 2 2 2\n",
         {"zelk"},
         "pivot 3e-08"},
        {"a spoiled answer",
         "C 0 0 0 0.03 4 0 4 0.03 8 0 8 0.03 12 0 12 0.03 16 0 16 0.03\n"
         "B 1 3 1 2 4 1 2 3 1 3 5 1 4 6 1 4 5 1 5 7 1 6 8 1 5 8 1 7 9 1 8 10 1 7 10 1\n"
         "  1 2 1 3 4 1 5 6 1 7 8 1 9 10 1\nS 1 2\nM 1000\nV 1 1 0 1 2 0 9 2 0\n"
         "Q 3 2 -1 5 2 -1 7 2 -1\n",
         {"zelk"},
         "spoiled: displacements off by about 54%"},
        {"strict sizing",
         "C 0 0 4 0 8 0 2 3 6 3\nB 1 2 1 2 3 1 4 5 1 1 4 1 2 4 1 2 5 1 3 5 1\nS 1 -16\n"
         "M 21000\nV 1 1 0 1 2 0 3 2 0\nQ 4 2 -10 5 2 -10\n",
         {"zelk", "-c", "20"},
         "strict sizing of cross-sections"},
    };
    for (const Steered &r : runs) {
        SCOPED_TRACE(r.name);
        const Failing base = run_failing(r.input, r.words, -1);
        ASSERT_FALSE(base.escaped);
        ASSERT_EQ(base.run.status, 0) << base.run.err;
        ASSERT_NE(base.run.err.find(r.stderr_holds), std::string::npos) << base.run.err;
        long n = 0;
        for (;; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            const Failing f = run_failing(r.input, r.words, n);
            ASSERT_FALSE(f.escaped) << "std::bad_alloc left zelk_main";
            if (f.run.status == 1 && (ends_with(f.run.err, "\nzelk: out of memory\n") ||
                                      ends_with(f.run.err, "\nzelk: no free memory\n")))
                continue;
            EXPECT_EQ(f.run.status, base.run.status) << f.run.err;
            EXPECT_EQ(f.run.out, base.run.out);
            if (!f.failed) break; // the run made fewer than n + 1 allocations
        }
        EXPECT_GT(n, 10); // the run allocated, and each of those failed in turn
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Limits the address space of this process to what it holds now and `more` bytes.
void limit_address_space(std::size_t more) {
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    rlimit lim{};
    lim.rlim_cur = lim.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + more;
    setrlimit(RLIMIT_AS, &lim);
}

struct Limited {
    int status = -1;
    bool skipped = false;     // the check was skipped for want of memory
    std::size_t out_hash = 0; // hash of the standard output
};

// Runs zelk on `input` in a child process whose address space may grow by
// `more` bytes; the check's memory refused when `no_check`. The parent asks
// for no memory between two children, so that each starts from the same
// heap: the limit then means the same room in each.
Limited run_limited(const std::string &input, std::size_t more, bool no_check) {
    int fd[2];
    if (pipe(fd) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        // The heap grows by the pages asked for, not by a pad more: the
        // limit is then tight to a page.
        mallopt(M_TOP_PAD, 0);
        limit_address_space(more);
        test_switch.no_check_memory = no_check;
        const SioRun run = run_zelk(input, {"zelk"});
        char report[64];
        const int n =
            std::snprintf(report, sizeof report, "%d %d %zu", run.status,
                          last_accuracy.skipped ? 1 : 0, std::hash<std::string>()(run.out));
        if (write(fd[1], report, std::size_t(n)) != n) _exit(1);
        _exit(0);
    }
    close(fd[1]);
    char got[64] = {};
    std::size_t at = 0;
    ssize_t n;
    while (at + 1 < sizeof got && (n = read(fd[0], got + at, sizeof got - 1 - at)) > 0)
        at += std::size_t(n);
    close(fd[0]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    Limited l;
    int skipped = 0;
    if (std::sscanf(got, "%d %d %zu", &l.status, &skipped, &l.out_hash) != 3) l.status = -1;
    l.skipped = skipped != 0;
    return l;
}
#endif

// A grid of 2 x 500 nodes with an infinite modulus is solved over a full
// table of 1000 x 1000 (4 MB, in rows on the heap). Where the run without the check
// has just the address space for it, the run with the check finishes too,
// with the same output. The parent runs no analysis itself, so that the
// children inherit little free heap and the table is what the limit meets.
TEST(CheckMemory, FullTableAtTheLimitIsHadAsWithoutTheCheck) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit leaves";
#else
    std::string input = "C\n";
    const int cols = 500;
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < cols; c++)
            input += std::to_string(c) + " " + std::to_string(r) + "\n";
    input += "B\n";
    for (int c = 0; c + 1 < cols; c++)
        input += std::to_string(c + 1) + " " + std::to_string(c + 2) + " 1\n" +
                 std::to_string(cols + c + 1) + " " + std::to_string(cols + c + 2) + " 1\n" +
                 std::to_string(c + 1) + " " + std::to_string(cols + c + 2) + " 1\n";
    for (int c = 0; c < cols; c++)
        input += std::to_string(c + 1) + " " + std::to_string(cols + c + 1) + " 1\n";
    input += "S 1 1\nM inf\nV\n";
    for (int c = 1; c <= cols; c++)
        input += std::to_string(c) + " 1 0 " + std::to_string(c) + " 2 0\n";
    input += "Q " + std::to_string(2 * cols) + " 2 -1\n";

    const Limited roomy = run_limited(input, std::size_t(256) << 20, false);
    ASSERT_EQ(roomy.status, 0);
    ASSERT_FALSE(roomy.skipped);
    // The least room, to a page, in which the run without the check finishes.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::size_t lo = 0, hi = std::size_t(256) << 20; // lo fails, hi finishes
    ASSERT_NE(run_limited(input, lo, true).status, 0);
    while (hi - lo > page) {
        const std::size_t mid = lo + (hi - lo) / 2 / page * page;
        (run_limited(input, mid, true).status == 0 ? hi : lo) = mid;
    }
    const Limited unchecked = run_limited(input, hi, true);
    ASSERT_EQ(unchecked.status, 0);
    EXPECT_EQ(unchecked.out_hash, roomy.out_hash);
    const Limited checked = run_limited(input, hi, false);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out_hash, roomy.out_hash);
#endif
}

} // namespace
