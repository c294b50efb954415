#pragma once
// Least-squares fit of z as a polynomial in u and v, with the drivers that
// drop the worst point until every residual is within a threshold.
//
// Terms u^J v^M, J = 0 ... U outer and M = 0 ... V inner; the coefficient of
// u^J v^M stands at column J, row M of the coefficient store. The points are
// the first n entries of z, u and v.

#include "api/array_store.h"

// Normal equations solved by a Cholesky decomposition, u scaled by 0.05 while
// solving. Status 0; 1 when n is smaller than the number of terms, a degree is
// negative or a store is too small (nothing written); 2 when the normal matrix
// is not positive definite: "ZlMatrix not positive!" is shown (quiet_mode does
// not silence it) and the coefficients are not written.
void poly_surface_fit(int n, const qor::arrayStore<double, 1> &z,
                      const qor::arrayStore<double, 1> &u, const qor::arrayStore<double, 1> &v,
                      int V, int U, qor::arrayStore<double, 2> &coefficients, int &status);

// Fits, then drops the point with the largest absolute residual (the first
// one when several share it, also when all are 0) and fits again, until the
// largest residual is within the threshold. The removed list receives the
// 1-based positions of the dropped points in the caller's arrays, in order;
// the caller's arrays are not changed. rms (sum of squares over kept - 1),
// the largest residual and the coefficients are those of the last fit.
// Status 0; 1 a degree outside 0 to 2, a coefficient store smaller than
// (U + 1) x (V + 1), a removed list shorter than n - (U + 1)(V + 1) or point
// stores shorter than n (nothing written); 2 when no more points than terms
// remain; 3 when the normal matrix is not positive definite.
void poly_surface_fit_rejecting(qor::arrayStore<double, 2> &coefficients, int V, int U,
                                double threshold, const qor::arrayStore<double, 1> &z,
                                const qor::arrayStore<double, 1> &u,
                                const qor::arrayStore<double, 1> &v, int n, double &rms,
                                double &largest, int &kept, qor::arrayStore<int, 1> &removed,
                                int &status);

// As poly_surface_fit_rejecting, then finds v_ref where the surface passes
// through (z_ref, u_ref), starting from the v of the kept point nearest to it
// (distance (u_ref - u)^2 / 1600 + (z_ref - z)^2, only values below 1e10),
// rescales the coefficients to v / v_ref, writes 1 / v_ref and divides each of
// the n values of v by v_ref. Status 4 when no kept point qualifies or the
// root is not found; then v and 1 / v_ref stay as they were (the coefficients
// are those of the last fit, not rescaled).
void poly_surface_fit_normalised(qor::arrayStore<double, 2> &coefficients, int V, int U,
                                 double threshold, double z_ref, double u_ref,
                                 const qor::arrayStore<double, 1> &z,
                                 const qor::arrayStore<double, 1> &u, qor::arrayStore<double, 1> &v,
                                 int n, double &rms, double &largest, int &kept,
                                 double &inverse_v_ref, qor::arrayStore<int, 1> &removed,
                                 int &status);
