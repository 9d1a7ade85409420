// Projective mapping of one quadrilateral onto another: corner k of quad A
// goes to corner k of quad B and straight lines stay straight.
#pragma once

namespace __quadmapping__ {

// A quadrilateral is 8 values (x0, y0, ... x3, y3), a point 2 (x, y).
template <typename T>
class A2B {
public:
    A2B(T* quadA, T* quadB);
    ~A2B() {}

    // Maps in to out. 0; 5 (out untouched) when a quadrilateral has three
    // collinear corners or the point maps to infinity.
    int operator()(T* in, T* out);

private:
    T mMatrix[9];  // 3 x 3, row-major, applied to row vectors (x, y, 1)
    bool mValid;
};

extern template class A2B<double>;

}  // namespace __quadmapping__
