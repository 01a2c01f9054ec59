#pragma once
// The thin singular-value decomposition behind every split of the MPS engine.
//
// Several algorithms may compute it; each result is kept only where it is
// known to hold: factors orthonormal and reproducing the matrix to rounding,
// singular values descending. Singular values that a step leaves out are
// certified to lie at the rounding level of the matrix, far below any cut.
//
// - Flat spectrum: when the Gram matrix of the smaller side is a multiple of
//   the identity (graph-state blocks, swaps of maximally entangled sites), the
//   matrix is a scaled isometry and its factors are read off directly.
// - Rank below size: a column-pivoted QR finds the numerical rank; the matrix
//   then factors through a full-rank block of that many rows, split as above.
// - Otherwise divide and conquer (Eigen's BDCSVD), kept when a check passes,
//   and Jacobi sweeps where it does not, and for small matrices.

#include <Eigen/Dense>

namespace Vexil3 {

struct ThinSvd {
    Eigen::MatrixXcd u;  // left singular vectors, as columns
    Eigen::VectorXd s;   // singular values, descending
    Eigen::MatrixXcd v;  // right singular vectors, as columns
};

// A thin SVD of a; a must be free of NaN. Columns whose singular value is
// zero to rounding may be left out.
ThinSvd thin_svd(const Eigen::MatrixXcd& a);

}  // namespace Vexil3
