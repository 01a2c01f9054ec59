#pragma once
// Helpers shared by the files of the MPS engine: the singular-value split
// behind the two-site decomposition and the rebuild of a run of sites (a thin
// SVD cut at 1e-9, its factors halved into the two matrices of one site), and
// flat row-major matrices read into Eigen.

#include <complex>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

namespace Vexil3 {

struct TruncatedSvd {
    Eigen::MatrixXcd u;  // the kept left singular vectors, as columns
    Eigen::VectorXd s;   // the kept singular values, descending, not renormalised
    Eigen::MatrixXcd v;  // the kept right singular vectors, as columns
};

// The singular values above 1e-9 and their vectors. Reports `message` under
// `function` when none is kept or the decomposition holds NaN.
TruncatedSvd truncated_svd(const Eigen::MatrixXcd& a, const char* function, const char* message);

// A site whose two matrices are the top and bottom halves of m's rows.
MPS_Tensor split_rows(const Eigen::MatrixXcd& m);
// A site whose two matrices are the left and right halves of m's columns.
MPS_Tensor split_columns(const Eigen::MatrixXcd& m);

// The 2^k x 2^k matrix held row by row in `flat`; reports under `function`
// unless flat holds exactly 4^k entries.
Eigen::MatrixXcd square_matrix(const std::vector<std::complex<double>>& flat, std::size_t qubits, const char* function);

}  // namespace Vexil3
