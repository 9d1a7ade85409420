#include "QuadMapping.h"

#include "TARNSDK.h"

namespace __quadmapping__ {

namespace {

// Adjugate over the determinant (expanded along the first row); false when singular.
template <typename T>
bool Invert(const T* m, T* inv) {
    T c00 = m[4] * m[8] - m[5] * m[7];
    T c01 = m[5] * m[6] - m[3] * m[8];
    T c02 = m[3] * m[7] - m[4] * m[6];
    T det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (det == 0) return false;
    inv[0] = c00 / det;
    inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    inv[3] = c01 / det;
    inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    inv[6] = c02 / det;
    inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

// out = v * m, v a row vector of 3.
template <typename T>
void RowTimes(const T* v, const T* m, T* out) {
    for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[3 + j] + v[2] * m[6 + j];
}

// The matrix that takes the projective basis (1,0,0), (0,1,0), (0,0,1),
// (1,1,1) to corners 0 to 3 of quad; false for three collinear corners
// (corners 0 to 2 on a line, or a zero weight: corner 3 on a line with two
// of the others).
template <typename T>
bool Basis(const T* quad, T* basis) {
    T p[9] = {quad[0], quad[1], 1, quad[2], quad[3], 1, quad[4], quad[5], 1};
    T p_inv[9];
    if (!Invert(p, p_inv)) return false;
    T corner3[3] = {quad[6], quad[7], 1};
    T lambda[3];
    RowTimes(corner3, p_inv, lambda);
    if (lambda[0] == 0 || lambda[1] == 0 || lambda[2] == 0) return false;
    for (int k = 0; k < 9; ++k) basis[k] = lambda[k / 3] * p[k];
    return true;
}

}  // namespace

template <typename T>
A2B<T>::A2B(T* quadA, T* quadB) : mMatrix(), mValid(false) {
    T a[9], b[9], a_inv[9];
    if (!Basis(quadA, a) || !Basis(quadB, b) || !Invert(a, a_inv)) return;
    for (int row = 0; row < 3; ++row) RowTimes(a_inv + 3 * row, b, mMatrix + 3 * row);
    mValid = true;
}

template <typename T>
int A2B<T>::operator()(T* in, T* out) {
    if (!mValid) return TARN_E_INVALIDARG;
    T point[3] = {in[0], in[1], 1};
    T r[3];
    RowTimes(point, mMatrix, r);
    if (r[2] == 0) return TARN_E_INVALIDARG;
    out[0] = r[0] / r[2];
    out[1] = r[1] / r[2];
    return TARN_OK;
}

template class A2B<double>;

}  // namespace __quadmapping__
