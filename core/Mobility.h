#pragma once
// The mobility radii of " Mobility ": how a Destination coordinate is drawn from Home's.
// Item 0 ("200") draws the coordinate anywhere, independent of Home. Items 1..9 draw Home's
// coordinate plus an offset in -r..n-1-r: n = 2r for "100" and "50" (so -100..99 and -50..49),
// n = 2r + 1 for the rest, which are symmetric around Home.

namespace quorvale {

struct MobilityRadius {
    int n; // positions per axis
    int r; // how far below Home's coordinate the offsets start
};

inline constexpr int kMobilityItemCount = 10;
inline constexpr MobilityRadius kMobilityTable[kMobilityItemCount] = {
    { 200, 0 }, // "200": absolute, see above
    { 200, 100 }, // "100"
    { 100, 50 }, // "50"
    { 41, 20 }, // "20"
    { 21, 10 }, // "10"
    { 15, 7 }, // "7"
    { 11, 5 }, // "5"
    { 7, 3 }, // "3"
    { 5, 2 }, // "2"
    { 3, 1 }, // "1"
};

inline constexpr const char* kMobilityItems[kMobilityItemCount] = { "200", "100", "50", "20", "10", "7", "5", "3", "2", "1" };

constexpr bool IsMobilityItem(int index) { return index >= 0 && index < kMobilityItemCount; }

} // namespace quorvale
