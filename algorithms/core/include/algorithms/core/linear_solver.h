#pragma once
// The image library's linear solver: Gauss elimination with complete pivoting
// (the pivot of each step is the element of greatest magnitude of the whole
// remaining submatrix), in place and in single precision.

#include "api/array_store.h"

// Solves A x_j = b_j for N right-hand sides at once. A holds the M x M matrix
// column by column (row r, column c at (c - 1) M + r - 1) and is destroyed; R
// holds the right-hand sides one after the other and receives the solutions.
// The first of equal greatest magnitudes wins: in storage order for the first
// pivot, in row order (upper row, then left column) later on.
//
// IER: 0 when no loss of significance was seen (also for M <= 0, when nothing
// is done); k when the pivot of step k + 1 was no greater than EPS times the
// greatest magnitude of the matrix as passed in (the first such step; the
// solution is completed); -1 when a pivot was exactly 0, where elimination
// stops with R and A partly reduced (R unchanged when it is the first pivot).
// Stores shorter than M N and M M raise qor::IndexError.
void solve_linear_full_pivot(qor::arrayStore<float, 1> &R, qor::arrayStore<float, 1> &A, int M,
                             int N, float EPS, int &IER);
