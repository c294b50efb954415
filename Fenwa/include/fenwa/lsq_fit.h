#pragma once

// Least-squares fits of a linear combination of basis functions of a 2-D point
// to sampled values, solved through the QR decomposition of the normal matrix.
#include <functional>
#include <utility>
#include <vector>

namespace fenwa {

using sample_point = std::pair<double, double>;

// Any basis given as a function of the term index and the point.
class lsq_fit {
  public:
    using basis_function = std::function<double(int, const sample_point &)>;

    lsq_fit(basis_function basis, int m) : basis_(std::move(basis)), m_(m) {}

    // c is sized to m and zeroed; false (c zero) when the normal matrix is singular.
    bool fit(const std::vector<sample_point> &p, const std::vector<double> &z,
             std::vector<double> &c) const;
    // sqrt(S / (n - m - 1)) when m + 1 < n, else sqrt(S); worst is the first
    // sample of the strictly greatest deviation, -1 with no samples.
    double residual(const std::vector<sample_point> &p, const std::vector<double> &z,
                    const std::vector<double> &c, int &worst) const;

    int terms() const { return m_; }

  private:
    basis_function basis_;
    int m_;
};

// The fixed basis 1, x, y (any further term 1), inlined for the per-cell use.
class gradient_fit {
  public:
    explicit gradient_fit(int m = 3) : m_(m) {}

    bool fit(const std::vector<sample_point> &p, const std::vector<double> &z,
             std::vector<double> &c) const;

    static double basis(int k, const sample_point &p) {
        return k == 1 ? p.first : k == 2 ? p.second : 1.0;
    }

  private:
    int m_;
};

// 1, x, y, x x, y y, x y for k = 0 ... 5; any other k gives 1.
double quadratic_basis(int k, const sample_point &p);

} // namespace fenwa
