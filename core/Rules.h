#pragma once
// The relocation rules: for the candidate pair of one attempt, whether the agent at Home moves
// to the empty Destination. RuleIndex selects the rule; any value outside the rule list moves
// nobody.

namespace quorvale {

template <class Cells> struct FrameRunOf;

inline constexpr int kRuleCount = 20;

// The rule list as the window offers it; the index is RuleIndex.
inline constexpr const char* kRuleItems[kRuleCount] = {
    "0) Preference for myType is >= TRACKBAR...",
    "1) Preference for myType is == TRACKBAR...",
    "2) Different preferences for myType: C>=5C, M>=3M, Y>=0Y...",
    "3) Preferences for other types: C>=4C, M>=2C, Y>=1Y...",
    "4) Different neighborhoods for each type:  CMoore, MTong, YVonN...",
    "5) Different preferences for other types: C>=2C1Y, M>=1CY, Y=2Y...",
    "6) C & M want diagonal neighbors of their own type, Y wants Y...",
    "7) C & M want diagonal neighbors of their onw type, Y wants C or M...",
    "8) C & M want diagonal  and Y wants vertical neighbors of their own type...",
    "9) Preference for myType == TRACKBAR... Leave home if > TRACKBAR",
    "10) Same as above but with attention to other colors too...",
    "11) More weirdness",
    "12) M wants 1C&1Y; C & Y want their own type set by TrackBar.",
    "13) TrackBar sets preference for myType in 24-cell block neighborhood.",
    "14) TrackBar sets preference for myType in 16-cell ring neighborhood.",
    "15) TrackBar sets preference for BLACK in 16-cell ring neighborhood.",
    "16) C & M avoid Y, Y attracted to C & M",
    "17) Trackbar sets different love for empty space at destination...",
    "18) Preference is derived from a bitmap image...",
    "19) New Rule",
};

// Settles the attempt's neighborhood shape, takes the censuses the rule reads and calls
// MoveAgent at most once.
template <class Cells> void ApplyRule(FrameRunOf<Cells>& run);

// A frame's attempts, with the rule chosen once: each finds its pair with FindCandidatePair,
// or, in the second form, with DrawWholeWorldPair (the Run's commonest frame, all inline).
template <class Cells> void ApplyRuleToFoundPairs(FrameRunOf<Cells>& run, int attempts);
template <class Cells> void ApplyRuleToWholeWorldPairs(FrameRunOf<Cells>& run, int attempts);

} // namespace quorvale
