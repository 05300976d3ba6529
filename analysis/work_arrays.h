// Storage of a solve's work arrays, had whole or not at all: a want of
// memory ends the run with "out of memory".
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "analysis.h"
#include "page_block.h"

/// A Kmatrix owned for one solve: released by Kfree with its row count when
/// reset or destroyed (also when a fatal end unwinds through the solve). The
/// solve reads every entry of its tables, so their memory is had at once.
class owned_matrix {
  public:
    owned_matrix() = default;
    owned_matrix(const owned_matrix &) = delete;
    owned_matrix &operator=(const owned_matrix &) = delete;
    ~owned_matrix() { reset(); }

    /// Allocates a zero-filled rows x cols table with every page resident;
    /// ends the run with "out of memory" when it cannot be had.
    void alloc(int rows, int cols) {
        reset();
        const std::size_t bytes = sizeof(float) * std::size_t(rows) * std::size_t(cols);
        if (rows > 0 && cols > 0 && !can_back(bytes)) fin(programa, "out of memory");
        K_ = Kalloc(rows, cols);
        if (!K_) fin(programa, "out of memory");
        rows_ = rows;
        for (int i = 0; i < rows; i++)
            if (!make_resident(K_[i], sizeof(float) * std::size_t(cols)))
                fin(programa, "out of memory");
    }
    /// Releases the table, if any.
    void reset() {
        if (K_) Kfree(rows_, K_);
        K_ = nullptr;
        rows_ = 0;
    }
    Kmatrix get() const { return K_; }

  private:
    Kmatrix K_ = nullptr;
    int rows_ = 0;
};

/// Sizes `x` to n zero values; ends the run with "out of memory" when the
/// storage cannot be had.
template <class T> void make_zeroed(std::vector<T> &x, std::size_t n) {
    try {
        x.assign(n, T(0));
    } catch (const std::bad_alloc &) {
        fin(programa, "out of memory");
    }
}
