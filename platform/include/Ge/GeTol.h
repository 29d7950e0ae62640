// Tolerances for geometric comparisons: one for points (distances), one for vectors.
#pragma once

class OdGeTol {
 public:
  constexpr OdGeTol(double equalPoint = 1e-10, double equalVector = 1e-10)
      : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

  constexpr double equalPoint() const { return m_equalPoint; }
  constexpr double equalVector() const { return m_equalVector; }
  void setEqualPoint(double tol) { m_equalPoint = tol; }
  void setEqualVector(double tol) { m_equalVector = tol; }

 private:
  double m_equalPoint;
  double m_equalVector;
};
