#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Where along a pixel row the float edge tests of a triangle can pass,
// found with arithmetic instead of probing pixels.
//
// The tests are b0 = (dy0 * (cx - x1) - row0) / area >= 0, the same for b1
// with the second edge, and b2 = (1 - b0) - b1 >= 0, all in float. In exact
// arithmetic on the same float inputs each of them is a linear function of
// cx that changes sign at one crossing, which double precision computes
// almost exactly. Rounding can move a test's outcome only for pixels close
// to that crossing, and how close is bounded by the sizes involved:
// - b0: cx - x1 and the product are rounded once each, the subtraction and
//   the division keep the sign (the division cannot underflow to zero for
//   the slopes allowed here), so the sign can differ from the exact one
//   only where |cx - crossing| <= 2.01 * 2^-24 * |cx - x1|;
// - b2: b0 and b1 carry at most 4.02 * 2^-24 times their size in error and
//   the two subtractions add 2.01 * 2^-24 * (1 + |b0| + |b1|), so b2 is
//   within 2^-21 * (1 + max|b0| + max|b1|) of its exact value, which its
//   slope turns into a distance in pixels.
// Every pixel further than such a margin from the crossing, on the failing
// side, fails in float too. So a row's run is cut at the crossings widened
// by the margins, and the pixels inside are still decided by the full
// per-pixel tests: the run may hold a few failing pixels, never miss a
// passing one.
namespace brix::render::rows {

struct EdgeMargins {
    // +1: the test passes to the right of its crossing, -1: to the left,
    // 0: no cut from this edge.
    int direction[3] = {0, 0, 0};
    double margin[3] = {0.0, 0.0, 0.0};
    // crossing0 = x1 + row0 * inverse0; crossing1 = x2 + row1 * inverse1;
    // crossing2 = (base2 + row0 + row1) * inverse2.
    double x1 = 0.0, x2 = 0.0;
    double inverse0 = 0.0, inverse1 = 0.0, inverse2 = 0.0, base2 = 0.0, size2 = 0.0;

    // No cuts at all.
    EdgeMargins() = default;

    // Coordinates must be finite and small (|x|, |y| < 2^20), the area at
    // least the degenerate limit, and the box on screen.
    EdgeMargins(float x1f, float y1f, float x2f, float y2f, float area, float dy0, float dx0,
                float dy1, float dx1, int minX, int maxX, int minY, int maxY) {
        constexpr double kUnit = 0x1p-24;
        constexpr double kSlack = 0x1p-12;  // covers the double arithmetic below
        const double a = area;
        const double absA = std::fabs(a);
        x1 = x1f;
        x2 = x2f;
        const double left = static_cast<double>(minX) + 0.5;
        const double right = static_cast<double>(maxX) + 0.5;
        const double top = static_cast<double>(minY) + 0.5;
        const double bottom = static_cast<double>(maxY) + 0.5;
        const double reachX1 = std::max(std::fabs(left - x1), std::fabs(right - x1));
        const double reachX2 = std::max(std::fabs(left - x2), std::fabs(right - x2));
        const double reachY1 = std::max(std::fabs(top - y1f), std::fabs(bottom - y1f));
        const double reachY2 = std::max(std::fabs(top - y2f), std::fabs(bottom - y2f));
        // The largest |b0| and |b1| anywhere in the box (row terms rounded).
        const double most0 = (std::fabs(static_cast<double>(dy0)) * reachX1 +
                              std::fabs(static_cast<double>(dx0)) * reachY1 * (1.0 + 4 * kUnit)) /
                             absA;
        const double most1 = (std::fabs(static_cast<double>(dy1)) * reachX2 +
                              std::fabs(static_cast<double>(dx1)) * reachY2 * (1.0 + 4 * kUnit)) /
                             absA;
        // A slope this steep relative to the area keeps b0 and b1 out of the
        // subnormal range beyond the margin.
        const auto steep = [absA](double dy) { return std::fabs(dy) >= absA * 0x1p-100; };
        const auto side = [a](double slope) { return (slope > 0.0) == (a > 0.0) ? 1 : -1; };
        if (dy0 != 0.0f && steep(dy0)) {
            direction[0] = side(dy0);
            margin[0] = 2.02 * kUnit * reachX1 + kSlack;
            inverse0 = 1.0 / static_cast<double>(dy0);
        }
        if (dy1 != 0.0f && steep(dy1)) {
            direction[1] = side(dy1);
            margin[1] = 2.02 * kUnit * reachX2 + kSlack;
            inverse1 = 1.0 / static_cast<double>(dy1);
        }
        // b2 = 1 - b0 - b1 falls by (dy0 + dy1) / area per pixel.
        const double slope2 = static_cast<double>(dy0) + static_cast<double>(dy1);
        if (slope2 != 0.0) {
            const double error2 = 0x1p-21 * (1.0 + most0 + most1) + 0x1p-120;
            const double reach = error2 * absA / std::fabs(slope2);
            // A nearly level third edge gives a wide margin; those rows are
            // then left to the per-pixel tests on that side.
            if (reach < 4.0) {
                direction[2] = -side(slope2);
                margin[2] = reach * (1.0 + 0x1p-20) + kSlack;
                base2 = a + static_cast<double>(dy0) * x1 + static_cast<double>(dy1) * x2;
                inverse2 = 1.0 / slope2;
                size2 = absA + std::fabs(static_cast<double>(dy0) * x1) +
                        std::fabs(static_cast<double>(dy1) * x2);
            }
        }
    }

    // Narrows first..last to the pixels of the row whose tests may pass;
    // false when none may.
    bool cut(float row0, float row1, int& first, int& last) const {
        const double term0 = static_cast<double>(row0) * inverse0;
        const double term1 = static_cast<double>(row1) * inverse1;
        const double sum2 = base2 + static_cast<double>(row0) + static_cast<double>(row1);
        const double crossing[3] = {x1 + term0, x2 + term1, sum2 * inverse2};
        // What the rounding of the double arithmetic above can add, with
        // room to spare.
        const double size[3] = {
            std::fabs(x1) + std::fabs(term0),
            std::fabs(x2) + std::fabs(term1),
            (size2 + std::fabs(static_cast<double>(row0)) + std::fabs(static_cast<double>(row1))) *
                std::fabs(inverse2),
        };
        for (int edge = 0; edge < 3; ++edge) {
            if (direction[edge] == 0) continue;
            const double widen = margin[edge] + 0x1p-46 * size[edge];
            if (direction[edge] > 0) {
                // Pixels whose centre lies below crossing - widen fail.
                const double low = crossing[edge] - widen - 0.5;
                if (low > static_cast<double>(last)) return false;
                if (low > static_cast<double>(first)) first = static_cast<int>(std::ceil(low));
            } else {
                // Pixels whose centre lies above crossing + widen fail.
                const double high = crossing[edge] + widen - 0.5;
                if (high < static_cast<double>(first)) return false;
                if (high < static_cast<double>(last)) last = static_cast<int>(std::floor(high));
            }
        }
        return first <= last;
    }
};

}  // namespace brix::render::rows
