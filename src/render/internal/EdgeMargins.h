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
// The crossings are taken as linear in the row, from the unrounded row
// terms; the rounding of row0 and row1 (2.01 * 2^-24 of their size) and of
// the double arithmetic widens the margins further. Every pixel further
// than its margin from the crossing, on the failing side, fails in float
// too. So a row's run is cut at the crossings widened
// by the margins, and the pixels inside are still decided by the full
// per-pixel tests: the run may hold a few failing pixels, never miss a
// passing one.
namespace brix::render::rows {

class EdgeMargins {
public:
    // No cuts at all.
    EdgeMargins() = default;

    // Coordinates must be finite and small (|x|, |y| < 2^20), the area at
    // least the degenerate limit, and the box on screen.
    EdgeMargins(float x1f, float y1f, float x2f, float y2f, float area, float dy0f, float dx0f,
                float dy1f, float dx1f, int minX, int maxX, int minY, int maxY) {
        constexpr double kUnit = 0x1p-24;
        constexpr double kSlack = 0x1p-12;
        const double a = area;
        const double absA = std::fabs(a);
        const double x1 = x1f, y1 = y1f, x2 = x2f, y2 = y2f;
        const double dy0 = dy0f, dx0 = dx0f, dy1 = dy1f, dx1 = dx1f;
        const double left = static_cast<double>(minX) + 0.5;
        const double right = static_cast<double>(maxX) + 0.5;
        const double top = static_cast<double>(minY) + 0.5;
        const double bottom = static_cast<double>(maxY) + 0.5;
        const double reachX1 = std::max(std::fabs(left - x1), std::fabs(right - x1));
        const double reachX2 = std::max(std::fabs(left - x2), std::fabs(right - x2));
        const double reachY1 = std::max(std::fabs(top - y1), std::fabs(bottom - y1));
        const double reachY2 = std::max(std::fabs(top - y2), std::fabs(bottom - y2));
        // The largest row terms and |b0|, |b1| anywhere in the box.
        const double row0Most = std::fabs(dx0) * reachY1 * (1.0 + 4 * kUnit);
        const double row1Most = std::fabs(dx1) * reachY2 * (1.0 + 4 * kUnit);
        const double most0 = (std::fabs(dy0) * reachX1 + row0Most) / absA;
        const double most1 = (std::fabs(dy1) * reachX2 + row1Most) / absA;
        // Rows run from top to bottom; the double arithmetic of a crossing
        // is off by far less than this share of the sizes in it.
        const double rowReach = std::fabs(bottom) + 1.0;
        const auto side = [a](double slope) { return (slope > 0.0) == (a > 0.0) ? 1 : -1; };
        // A slope this steep relative to the area keeps b0 and b1 out of the
        // subnormal range beyond the margin.
        const auto steep = [absA](double dy) {
            return dy != 0.0 && std::fabs(dy) >= absA * 0x1p-100;
        };

        if (steep(dy0)) {
            const double perRow = dx0 / dy0;
            const double at0 = x1 + (0.5 - y1) * perRow;
            const double margin =
                2.02 * kUnit * (reachX1 + row0Most / std::fabs(dy0)) + kSlack +
                0x1p-46 * (std::fabs(x1) + std::fabs(perRow) * (rowReach + std::fabs(y1)));
            add(0, side(dy0), at0, perRow, margin);
        }
        if (steep(dy1)) {
            const double perRow = dx1 / dy1;
            const double at0 = x2 + (0.5 - y2) * perRow;
            const double margin =
                2.02 * kUnit * (reachX2 + row1Most / std::fabs(dy1)) + kSlack +
                0x1p-46 * (std::fabs(x2) + std::fabs(perRow) * (rowReach + std::fabs(y2)));
            add(1, side(dy1), at0, perRow, margin);
        }
        // b2 = 1 - b0 - b1 falls by (dy0 + dy1) / area per pixel; it is zero
        // where (dy0 + dy1) * cx = area + dy0 * x1 + dy1 * x2 + row0 + row1.
        const double slope2 = dy0 + dy1;
        if (slope2 != 0.0) {
            const double error2 = 0x1p-21 * (1.0 + most0 + most1) + 0x1p-120;
            const double rowsError = 2.02 * kUnit * (row0Most + row1Most);
            const double inverse = 1.0 / slope2;
            const double reach = (error2 * absA + rowsError) * std::fabs(inverse);
            // A nearly level third edge gives a wide margin; that side is then
            // left to the other means.
            if (reach < 4.0) {
                const double base = a + dy0 * x1 + dy1 * x2 - dx0 * y1 - dx1 * y2;
                const double perRow = (dx0 + dx1) * inverse;
                const double at0 = (base + 0.5 * (dx0 + dx1)) * inverse;
                const double size =
                    (absA + std::fabs(dy0 * x1) + std::fabs(dy1 * x2) + std::fabs(dx0 * y1) +
                     std::fabs(dx1 * y2) + (std::fabs(dx0) + std::fabs(dx1)) * rowReach) *
                    std::fabs(inverse);
                add(2, -side(slope2), at0, perRow,
                    reach * (1.0 + 0x1p-20) + kSlack + 0x1p-46 * size);
            }
        }
    }

    // Whether the edge is cut by a margin; edges that are not are left to
    // other means.
    bool cuts(int edge) const { return (cutEdges_ >> edge) & 1; }

    // Narrows first..last to the pixels of row py whose tests may pass;
    // false when none may.
    bool cut(int py, int& first, int& last) const {
        const double row = static_cast<double>(py);
        // Pixel px has its centre at px + 0.5: pixels left of the largest
        // low limit, or right of the smallest high limit, lie further than
        // a margin on an edge's failing side.
        double low = lowAt0_[0] + row * lowPerRow_[0];
        double high = highAt0_[0] + row * highPerRow_[0];
        for (int k = 1; k < 3; ++k) {
            low = std::max(low, lowAt0_[k] + row * lowPerRow_[k]);
            high = std::min(high, highAt0_[k] + row * highPerRow_[k]);
        }
        if (!(low <= static_cast<double>(last)) || !(high >= static_cast<double>(first)))
            return false;
        if (low > static_cast<double>(first)) {
            const int whole = static_cast<int>(low);
            first = whole < low ? whole + 1 : whole;
        }
        if (high < static_cast<double>(last)) {
            const int whole = static_cast<int>(high);
            last = whole > high ? whole - 1 : whole;
        }
        return first <= last;
    }

private:
    // Limits as linear functions of the row: at0 + row * perRow. Unused
    // slots hold limits far outside any screen.
    void add(int edge, int direction, double at0, double perRow, double margin) {
        if (direction > 0) {
            lowAt0_[edge] = at0 - margin - 0.5;
            lowPerRow_[edge] = perRow;
        } else {
            highAt0_[edge] = at0 + margin - 0.5;
            highPerRow_[edge] = perRow;
        }
        cutEdges_ |= 1 << edge;
    }

    double lowAt0_[3] = {-1e300, -1e300, -1e300};
    double lowPerRow_[3] = {0.0, 0.0, 0.0};
    double highAt0_[3] = {1e300, 1e300, 1e300};
    double highPerRow_[3] = {0.0, 0.0, 0.0};
    int cutEdges_ = 0;
};

}  // namespace brix::render::rows
