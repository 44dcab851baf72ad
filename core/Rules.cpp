#include "Rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "CandidateSearchSteps.h"
#include "RadiusHitsAhead.h"
#include "Census.h"
#include "OneCodeCensus.h"
#include "RunFrame.h"
#include "FrameRun.h"
#include "WholeWorldPairs.h"

namespace quorvale {
namespace {

// && and || without their short cut, which the compiler may make a branch: whether a rule's
// test passes is as hard to foresee as a coin toss, and a mispredicted branch costs more than
// making every comparison.
template <typename... B> [[gnu::always_inline]] constexpr bool All(B... b) { return (unsigned(bool(b)) & ...) != 0; }
template <typename... B> [[gnu::always_inline]] constexpr bool Any(B... b) { return (unsigned(bool(b)) | ...) != 0; }

// The direct neighbor tests of rules 6, 7 and 8 look at two cells on opposite sides of the
// Destination. A Destination in column 1 or row 1 never passes them (kept as the rules have
// always behaved); looks past the grid's edge wrap around the torus like every census.
template <class Run> [[gnu::always_inline]] inline bool EitherSideHolds(const Run& run, int dx, int dy, int code)
{
    const Cell d = run.Destination;
    const CellCode* p = run.World.Around(d);
    const int step = dx * run.World.Stride() + dy;
    // Without a branch: the cells are read whatever the Destination (the margin holds them).
    return All(d.x != 1, d.y != 1, Any(p[-step] == code, p[step] == code));
}

template <class Run> [[gnu::always_inline]] inline bool FallingDiagonalHolds(const Run& run, int code) { return EitherSideHolds(run, 1, 1, code); }
template <class Run> [[gnu::always_inline]] inline bool RisingDiagonalHolds(const Run& run, int code) { return EitherSideHolds(run, 1, -1, code); }
template <class Run> [[gnu::always_inline]] inline bool VerticalPairHolds(const Run& run, int code) { return EitherSideHolds(run, 0, 1, code); }

template <class Run> [[gnu::always_inline]] inline const Census& DestNear(Run& run)
{
    CensusNear(run, Center::Destination);
    return run.DestNear;
}

template <class Run> [[gnu::always_inline]] inline const Census& HomeNear(Run& run)
{
    CensusNear(run, Center::Home);
    return run.HomeNear;
}

// Rules 0, 2, 4 and 18: the preference test on the near census, for the mover's own color.
template <bool ShapeFollowsMover = false, class Run> [[gnu::always_inline]] inline bool NearPreference(Run& run)
{
    CensusNear<ShapeFollowsMover>(run, Center::Destination);
    return PreferenceTest<ShapeFollowsMover>(run, CensusKind::Near, run.MoverType);
}

// The rules below test each mover color in its own way. The mover's color is as likely as any
// from one attempt to the next, so a branch on it would be mispredicted most of the time: each
// color's condition is worked out and the mover's is picked (ByColor), and the censuses any color
// reads are taken for every mover, which costs a few loads. A census taken and not read changes
// nothing: every rule takes, in its own attempt, each census it reads.
[[gnu::always_inline]] inline bool ByColor(int own, bool cyan, bool magenta, bool yellow, bool silver)
{
    const unsigned passes
        = unsigned(cyan) << CellCyan | unsigned(magenta) << CellMagenta | unsigned(yellow) << CellYellow | unsigned(silver) << CellSilver;
    return (passes >> own) & 1;
}

// A value by mover color, cyan, magenta, yellow, silver.
template <typename T> [[gnu::always_inline]] inline T OfColor(int own, T cyan, T magenta, T yellow, T silver)
{
    const T values[kCodeCount] = { cyan, cyan, magenta, yellow, silver, silver };
    return values[own];
}

template <class Run> [[gnu::always_inline]] inline bool Rule1(Run& run)
{
    const int own = run.MoverType, p = run.Preference;
    if (DestNear(run)[own] != p) return false;
    return run.ApplyTo == 0 || HomeNear(run)[own] != p;
}

template <class Run> [[gnu::always_inline]] inline bool Rule2(Run& run)
{
    // Silver keeps the threshold of the frame's last other mover.
    run.Preference = OfColor(run.MoverType, 5, 3, 0, run.Preference);
    return NearPreference(run);
}

// Cyan wants 4 cyan neighbors, magenta 2 cyan, yellow 2 yellow; under "Home && Destination" more
// than at Home.
template <class Run> [[gnu::always_inline]] inline bool Rule3(Run& run)
{
    const int own = run.MoverType;
    const int code = OfColor<int>(own, CellCyan, CellCyan, CellYellow, CellCyan);
    const int dest = DestNear(run)[code];
    if (own == CellSilver || dest < OfColor(own, 4, 2, 2, 0)) return false;
    return run.ApplyTo == 0 || dest > HomeNear(run)[code];
}

template <class Run> [[gnu::always_inline]] inline bool Rule5(Run& run)
{
    const Census& dn = DestNear(run);
    return ByColor(
        run.MoverType, All(dn[CellCyan] >= 2, dn[CellYellow] == 1), All(dn[CellCyan] >= 1, dn[CellYellow] >= 1), dn[CellYellow] == 2, false);
}

// Rules 6, 7 and 8 share the diagonal wishes of cyan and magenta and differ for yellow.
template <class Run> [[gnu::always_inline]] inline bool DiagonalRule(Run& run, bool yellowMoves)
{
    return ByColor(run.MoverType, FallingDiagonalHolds(run, CellCyan), RisingDiagonalHolds(run, CellMagenta), yellowMoves, false);
}

template <class Run> [[gnu::always_inline]] inline bool Rule9(Run& run)
{
    // Destination count wanted, and the Home count above which the mover leaves anyway: worked
    // out, not branched on, from the color.
    const int own = run.MoverType, p = run.Preference;
    const int wanted = p - int(own == CellCyan);
    const int leaveAbove = p + int(own >= CellYellow);
    const int dest = DestNear(run)[own], home = HomeNear(run)[own];
    return Any(dest == wanted, home > leaveAbove);
}

template <class Run> [[gnu::always_inline]] inline bool Rule10(Run& run)
{
    const int own = run.MoverType, p = run.Preference;
    const int dest = DestNear(run)[own];
    const Census& hn = HomeNear(run);
    // Cyan and yellow leave when their own-color count at Home exceeds the truth value (0 or 1)
    // of the condition; magenta and silver as under rule 9.
    const bool condition = Any(p != -int(own != CellCyan), hn[CellMagenta] > 2); // cyan: P != 0, yellow: P + 1 != 0
    const int leaveAbove = OfColor(own, int(condition), p, int(condition), p + 1);
    return Any(dest == p - int(own == CellCyan), hn[own] > leaveAbove);
}

template <class Run> [[gnu::always_inline]] inline bool Rule11(Run& run)
{
    const int own = run.MoverType, p = run.Preference;
    constexpr int offset[] = { 0, -1, 0, 1, 2 }; // by mover color
    const int dest = DestNear(run)[own], homeEmpty = HomeNear(run)[CellEmpty];
    return Any(dest == p + offset[own], homeEmpty >= 2);
}

template <class Run> [[gnu::always_inline]] inline bool Rule12(Run& run)
{
    const Census& dn = DestNear(run);
    const int p = run.Preference;
    return ByColor(run.MoverType, dn[CellCyan] >= p, All(dn[CellCyan] == 1, dn[CellYellow] == 1), dn[CellYellow] >= p, false);
}

template <class Run> [[gnu::always_inline]] inline bool Rule16(Run& run)
{
    const int p = run.Preference;
    const Census& dn = DestNear(run);
    const bool yellowNear = HomeNear(run)[CellYellow] >= p;
    return ByColor(run.MoverType, yellowNear, yellowNear, Any(dn[CellCyan] >= p, dn[CellMagenta] >= p), false);
}

template <class Run> [[gnu::always_inline]] inline bool Rule17(Run& run)
{
    const int own = run.MoverType;
    return own != CellSilver && DestNear(run)[CellEmpty] == run.Preference + OfColor(own, 0, 1, -1, 0);
}

template <class Run> [[gnu::always_inline]] inline bool Rule18(Run& run)
{
    run.Preference = run.PlaneAt(run.PlaneRed, run.Destination) / 52;
    return NearPreference(run);
}

template <class Run> [[gnu::always_inline]] inline bool Rule19(Run& run)
{
    const Census& dn = DestNear(run);
    const bool silverHome = HomeNear(run)[CellSilver] >= 2;
    return ByColor(run.MoverType, All(dn[CellYellow] >= 1, dn[CellSilver] >= 1), dn[CellYellow] == 3, dn[CellSilver] == 4, silverHome);
}

// Rules 13, 14 and 15: the preference test on the count of one code in the block or its ring
// (`columns`) around the Destination, and around Home under "Home && Destination", as
// PreferenceTest makes it on the Block and Ring censuses.
template <class Run> [[gnu::always_inline]] inline bool BlockPreference(const Run& run, const BlockColumns& columns, int code)
{
    const int stride = run.World.Stride();
    const int dest = CountInBlock(run.World.Around(run.Destination), stride, code, columns);
    if (dest < run.Preference) return false;
    return run.ApplyTo == 0 || dest > CountInBlock(run.World.Around(run.Home), stride, code, columns);
}

// The test of rule R; a rule outside the list moves nobody.
template <int R, class Run> [[gnu::always_inline]] inline bool RuleTest(Run& run)
{
    if constexpr (R == 0) return NearPreference(run);
    else if constexpr (R == 4) return NearPreference<true>(run);
    else if constexpr (R == 1) return Rule1(run);
    else if constexpr (R == 2) return Rule2(run);
    else if constexpr (R == 3) return Rule3(run);
    else if constexpr (R == 5) return Rule5(run);
    else if constexpr (R == 6) return DiagonalRule(run, DestNear(run)[CellYellow] >= 2);
    else if constexpr (R == 7) {
        const Census& dn = DestNear(run);
        return DiagonalRule(run, Any(dn[CellCyan] >= 2, dn[CellMagenta] >= 2));
    } else if constexpr (R == 8) return DiagonalRule(run, VerticalPairHolds(run, CellYellow));
    else if constexpr (R == 9) return Rule9(run);
    else if constexpr (R == 10) return Rule10(run);
    else if constexpr (R == 11) return Rule11(run);
    else if constexpr (R == 12) return Rule12(run);
    else if constexpr (R == 13) return BlockPreference(run, kBlockColumns, run.MoverType);
    else if constexpr (R == 14) return BlockPreference(run, kRingColumns[std::size_t(run.NeighborhoodShape)], run.MoverType);
    else if constexpr (R == 15) return BlockPreference(run, kRingColumns[std::size_t(run.NeighborhoodShape)], CellEmpty);
    else if constexpr (R == 16) return Rule16(run);
    else if constexpr (R == 17) return Rule17(run);
    else if constexpr (R == 18) return Rule18(run);
    else if constexpr (R == 19) return Rule19(run);
    else return false;
}

// One attempt's rule step under rule R (kRuleCount for a rule outside the list).
template <int R, bool DrawsMoves, class Run> [[gnu::always_inline]] inline void ApplyRuleOf(Run& run)
{
    // Under rule 1 the green plane at this Destination chooses the mobility of the frame's
    // following draws.
    if constexpr (R == 1) run.MobilityIndex = run.PlaneAt(run.PlaneGreen, run.Destination);

    if constexpr (R == 4) {
        // Each color has its own shape; silver keeps whatever shape was last in force.
        run.NeighborhoodShape = OfColor<int>(run.MoverType, Moore, Tong, VonNeumann, run.NeighborhoodShape);
    } else {
        run.NeighborhoodShape = run.ShapeSetting;
    }

    // Under rules 10 and 11 about half the attempts move, and keep doing so: their movers also
    // leave Homes they dislike, wherever they go. A branch on the test would be mispredicted as
    // often as a coin toss, and the writes of a move that may not happen cost less (under the
    // rules that move less often they cost more: measured in quorvale-bench).
    if constexpr (!DrawsMoves && (R == 10 || R == 11)) MoveAgentIf(run, RuleTest<R>(run));
    else if (RuleTest<R>(run)) MoveAgent<DrawsMoves>(run);
}

// Calls f with std::integral_constant<int, R> for R = rule, or R = kRuleCount for a rule outside
// the list: the rule's code is chosen once, outside whatever loop f runs.
template <typename F, int... R> void WithRule(int rule, F&& f, std::integer_sequence<int, R...>)
{
    if (!((rule == R ? (f(std::integral_constant<int, R> {}), true) : false) || ...)) f(std::integral_constant<int, kRuleCount> {});
}

template <typename F> void WithRule(int rule, F&& f) { WithRule(rule, std::forward<F>(f), std::make_integer_sequence<int, kRuleCount> {}); }

// The frame's loops, with the rule and whether moves are drawn chosen once, outside the loop.
// Moves are drawn only into the window's view of its 200 x 200 World.
template <typename Cells, typename Loop> void WithRuleAndDrawing(const FrameRunOf<Cells>& run, Loop&& loop)
{
    WithRule(run.RuleIndex, [&](auto rule) {
        if constexpr (Cells::kWindowWorld) {
            if (run.MovesView) {
                loop(rule, std::true_type {});
                return;
            }
        }
        loop(rule, std::false_type {});
    });
}

} // namespace

template <class Cells> void ApplyRule(FrameRunOf<Cells>& run)
{
    WithRuleAndDrawing(run, [&](auto rule, auto draws) { ApplyRuleOf<rule(), draws()>(run); });
}

// Past the size of a core's own caches: a quarter of a million cells, where the lists alone take
// 1 MB. Side by side at side 1000, a sweep on 2 jobs took 0.78 of the time it took fetching only
// past a million cells.
constexpr int kFetchAheadCells = 1 << 18;

// Calls f with std::bool_constant<b>.
template <typename F> void WithBool(bool b, F&& f) { b ? f(std::true_type {}) : f(std::false_type {}); }

// Under a radius item whose offsets stay within a side, with the item kept for the frame (every
// rule but 1): the search with its side of starting chosen once. A big World has the hits to come
// fetched ahead.
template <class Cells> void ApplyRuleToRadiusPairs(FrameRunOf<Cells>& shared, const int attempts, const MobilityRadius radius)
{
    const bool fetchAhead = Cells::kFetchesAhead && shared.World.CellCount() > kFetchAheadCells;
    WithRuleAndDrawing(shared, [&](auto rule, auto draws) {
        WithBool(search_detail::RadiusSearchFromEmpty(shared.World), [&](auto fromEmpty) {
            FrameRunOf<Cells> run(shared, typename FrameRunOf<Cells>::LoopCopy {});
            const search_detail::RadiusOdds odds = search_detail::RadiusOddsOf<fromEmpty()>(run, radius);
            if constexpr (Cells::kFetchesAhead) {
                if (fetchAhead) {
                    constexpr int kReach = rule() == 13 || rule() == 14 || rule() == 15 ? 2 : 1;
                    RadiusHitsAhead ahead(run.World, radius, kReach);
                    for (int a = 0; a < attempts; ++a)
                        if (search_detail::FindPairInRadiusFrom<fromEmpty(), false>(run, run.Random, odds, ahead)) ApplyRuleOf<rule(), draws()>(run);
                    shared.TakeBack(run);
                    return;
                }
            }
            RandomSource random = run.Random;
            // Counted down in a local of its own: the count to reach, read through the lambda's
            // capture, would be loaded from memory at every attempt.
            for (int left = attempts; left > 0; --left)
                if (search_detail::FindPairInRadiusFrom<fromEmpty(), false>(run, random, odds)) ApplyRuleOf<rule(), draws()>(run);
            run.Random = random;
            shared.TakeBack(run);
        });
    });
}

template <class Cells> void ApplyRuleToFoundPairs(FrameRunOf<Cells>& shared, int attempts)
{
    // The radius items' own loops are as many again as the rules' other loops; a compact build
    // runs those items through the general loop instead.
    if constexpr (!kCompactCode) {
        const Cells& w = shared.World;
        const int mobility = shared.MobilityIndex;
        // Rule 1 changes the item from one attempt to the next.
        if (shared.RuleIndex != 1 && w.AgentCount() > 0 && w.EmptyCount() > 0 && IsMobilityItem(mobility)
            && !search_detail::ReachesWholeWorld(w, mobility) && !search_detail::OffsetsPassASide(w, kMobilityTable[mobility])) {
            ApplyRuleToRadiusPairs(shared, attempts, kMobilityTable[mobility]);
            return;
        }
    }
    WithRuleAndDrawing(shared, [&shared, attempts](auto rule, auto draws) {
        FrameRunOf<Cells> run(shared, typename FrameRunOf<Cells>::LoopCopy {});
        // The rules draw nothing: the search's draws come from a copy that stays in registers.
        RandomSource random = run.Random;
        for (int a = 0; a < attempts; ++a)
            if (search_detail::FindPair(run, random)) ApplyRuleOf<rule(), draws()>(run);
        run.Random = random;
        shared.TakeBack(run);
    });
}

// The whole-world pairs of a World too big for the processor's caches. The rules draw nothing,
// so the pairs of the attempts to come are known from the random source ahead of time: each
// attempt's two list entries are fetched kEntriesAhead attempts before it, and the cells they
// name (the Home, the Destination's neighborhood) kCellsAhead attempts before it. A move in
// between may rewrite an entry; the attempt reads its entries afresh, so a stale fetch costs
// time, never a different Run.
template <int R, bool DrawsMoves> void ApplyRuleToFetchedWholeWorldPairs(FrameRunOf<AnyWorldCells>& run, int attempts)
{
    constexpr int kEntriesAhead = 32, kCellsAhead = 12;
    // The block and ring censuses reach two columns each way, the near census one.
    constexpr int kReach = R == 13 || R == 14 || R == 15 ? 2 : 1;
    std::array<WholeWorldDraw, kEntriesAhead> ahead {};
    const AnyWorldCells& w = run.World;
    const auto agents = std::uint32_t(w.AgentCount()), empties = std::uint32_t(w.EmptyCount());
    const int stride = w.Stride();
    RandomSource random = run.Random;
    const auto draw = [&](int a) {
        const WholeWorldDraw drawn = DrawWholeWorldPlaces(random, agents, empties);
        ahead[std::size_t(a % kEntriesAhead)] = drawn;
        __builtin_prefetch(w.AgentEntry(drawn.agent));
        __builtin_prefetch(w.EmptyEntry(drawn.empty));
    };
    for (int a = 0; a < std::min(attempts, kEntriesAhead); ++a) draw(a);
    for (int a = 0; a < attempts; ++a) {
        if (a + kCellsAhead < attempts) {
            const WholeWorldDraw& next = ahead[std::size_t((a + kCellsAhead) % kEntriesAhead)];
            __builtin_prefetch(w.Around(AnyWorldCells::CellOf(*w.AgentEntry(next.agent))));
            const CellCode* d = w.Around(AnyWorldCells::CellOf(*w.EmptyEntry(next.empty)));
            for (int dx = -kReach; dx <= kReach; ++dx) __builtin_prefetch(d + dx * stride);
        }
        const WholeWorldDraw pair = ahead[std::size_t(a % kEntriesAhead)];
        SetPair(run, w.AgentCell(pair.agent), pair.agent, w.EmptyCell(pair.empty), pair.empty);
        ApplyRuleOf<R, DrawsMoves>(run);
        if (a + kEntriesAhead < attempts) draw(a + kEntriesAhead);
    }
    // Exactly one pair was drawn for each attempt.
    run.Random = random;
}

// The moves of a frame by mover color, counted in registers, where a table of four counters would
// be added to in memory at every move: four lanes of 16 bits in one word when a frame's attempts
// are fewer than 2^16 (the window's World), else two words of two 32-bit lanes (fewer than 2^28).
template <bool Narrow> class MoveCounts {
public:
    [[gnu::always_inline]] void Add(int mover)
    {
        const unsigned color = unsigned(mover - 1); // 0..3
        if constexpr (Narrow) {
            low_ += std::uint64_t(1) << (16 * color);
        } else {
            const std::uint64_t one = std::uint64_t(1) << (32 * (color & 1));
            low_ += color < 2 ? one : 0;
            high_ += color < 2 ? 0 : one;
        }
    }
    void AddTo(std::array<int, kAgentColorCount>& byType, int& all) const
    {
        for (std::size_t c = 0; c < byType.size(); ++c) {
            const int n = Narrow ? int((low_ >> (16 * c)) & 0xFFFF) : int(((c < 2 ? low_ : high_) >> (32 * (c % 2))) & 0xFFFFFFFF);
            byType[c] += n;
            all += n;
        }
    }

private:
    std::uint64_t low_ = 0, high_ = 0;
};

// How many of the near cells around p (by the frame's shape) hold `code`, from three 32-bit reads,
// one a column, compared a byte at a time: a cell code is below 8, so a byte of (cells ^ code) is
// 0 where the cell holds the code and 1..7 elsewhere, and adding 0x7F to it sets its top bit
// exactly where the cell does not, without carrying into the next byte. The reads start a row
// above the cells and take a byte below them, which the margin holds.
template <int Shape> [[gnu::always_inline]] inline int NearCountOf(const CellCode* p, int s, int code)
{
    std::uint32_t left, middle, right;
    std::memcpy(&left, p - s - 1, 4);
    std::memcpy(&middle, p - 1, 4);
    std::memcpy(&right, p + s - 1, 4);
    const std::uint32_t codes = 0x01010101u * std::uint32_t(code);
    const std::uint64_t sides = (std::uint64_t(left ^ codes) << 32 | (right ^ codes)) + 0x7F7F7F7F7F7F7F7Full;
    const std::uint32_t centre = (middle ^ codes) + 0x7F7F7F7Fu;
    // The rows of each column a shape counts: above, level, below (the centre never).
    constexpr std::uint64_t kSides = Shape == Moore ? 0x0080808000808080ull : Shape == Tong ? 0x0080008000800080ull : 0x0000800000008000ull;
    constexpr std::uint32_t kCentre = Shape == Tong ? 0u : 0x00800080u;
    return std::popcount(~sides & kSides) + std::popcount(~centre & kCentre);
}

// Rule 0 over whole-world pairs: the start-up Run's loop. Within a frame nothing changes rule 0's
// shape or its side of the test, so both are settled for the frame, and each attempt keeps what it
// works with (its ends, their places, the mover, the census, the moves) in locals: a store to a
// cell may change any byte, so a value kept in the frame's working set would be stored and loaded
// again around every move. The Run is the general loop's, draw for draw and move for move. Kept
// out of its caller: inlined there, it made the frame's code about the radius items' loops larger,
// and those 2 to 3 % slower.
template <int Shape, bool HomeToo, class Cells> [[gnu::noinline]] void ApplyRule0ToWholeWorldPairs(FrameRunOf<Cells>& run, int attempts)
{
    if (attempts <= 0) return;
    static_assert(!Cells::kWindowWorld || kCellCount < (1 << 16), "a frame's moves of a color fit in 16 bits");
    Cells& w = run.World;
    const auto agents = std::uint32_t(w.AgentCount()), empties = std::uint32_t(w.EmptyCount());
    const int s = w.Stride();
    const int preference = run.Preference;
    w.PrepareMovesWithPlacesPaused();
    RandomSource random = run.Random;
    MoveCounts<Cells::kWindowWorld> counts;
    // One attempt, in the lists' entries (a Cell of two ints would be two more values to keep).
    const auto attempt = [&]() __attribute__((always_inline))
    {
        const WholeWorldDraw drawn = DrawWholeWorldPlaces(random, agents, empties);
        const auto home = *w.AgentEntry(drawn.agent), destination = *w.EmptyEntry(drawn.empty);
        const std::uint8_t mover = w.AtEntry(home);
        // The mover is still at Home, and counts there as every census sees it.
        const int own = NearCountOf<Shape>(w.AroundEntry(destination), s, mover);
        bool moves = own >= preference;
        if constexpr (HomeToo) moves = moves && own > NearCountOf<Shape>(w.AroundEntry(home), s, mover);
        if (moves) {
            counts.Add(mover);
            w.MovePaused(home, drawn.agent, destination, drawn.empty, mover);
        }
        return std::pair { drawn, moves };
    };
    for (int a = attempts - 1; a > 0; --a) attempt();
    // The last attempt's ends and mover are what the frame carries over: read back from the World,
    // where a move swapped the two entries (the agent's place now names the Destination).
    const auto [last, moved] = attempt();
    run.Random = random;
    run.NeighborhoodShape = Shape;
    run.Home = moved ? w.EmptyCell(last.empty) : w.AgentCell(last.agent);
    run.Destination = moved ? w.AgentCell(last.agent) : w.EmptyCell(last.empty);
    run.HomePlace = last.agent;
    run.DestinationPlace = last.empty;
    run.MoverType = w.At(moved ? run.Destination : run.Home);
    counts.AddTo(run.MovesByType, run.MovesAll);
}

template <class Cells> void ApplyRuleToWholeWorldPairs(FrameRunOf<Cells>& shared, int attempts)
{
    // The start-up Run's rule, undrawn, within a core's caches: its own loop.
    if (shared.RuleIndex == 0 && !shared.MovesView && (!Cells::kFetchesAhead || shared.World.CellCount() <= kFetchAheadCells)) {
        FrameRunOf<Cells> run(shared, typename FrameRunOf<Cells>::LoopCopy {});
        const auto loop = [&](auto shape) {
            if (run.ApplyTo == 0) ApplyRule0ToWholeWorldPairs<shape(), false>(run, attempts);
            else ApplyRule0ToWholeWorldPairs<shape(), true>(run, attempts);
        };
        if (run.ShapeSetting == Moore) loop(std::integral_constant<int, Moore> {});
        else if (run.ShapeSetting == Tong) loop(std::integral_constant<int, Tong> {});
        else loop(std::integral_constant<int, VonNeumann> {});
        shared.TakeBack(run);
        return;
    }
    if constexpr (Cells::kFetchesAhead) {
        if (shared.World.CellCount() > kFetchAheadCells) {
            WithRuleAndDrawing(shared, [&shared, attempts](auto rule, auto draws) {
                FrameRunOf<Cells> run(shared, typename FrameRunOf<Cells>::LoopCopy {});
                ApplyRuleToFetchedWholeWorldPairs<rule(), draws()>(run, attempts);
                shared.TakeBack(run);
            });
            return;
        }
    }
    WithRuleAndDrawing(shared, [&shared, attempts](auto rule, auto draws) {
        FrameRunOf<Cells> run(shared, typename FrameRunOf<Cells>::LoopCopy {});
        // The rules draw nothing, so the draws can come from a copy of the random source that
        // stays in registers for the whole loop.
        RandomSource random = run.Random;
        for (int a = 0; a < attempts; ++a) {
            DrawWholeWorldPair(run, random);
            ApplyRuleOf<rule(), draws()>(run);
        }
        run.Random = random;
        shared.TakeBack(run);
    });
}

template void ApplyRule(FrameRunOf<FixedWorldCells>&);
template void ApplyRuleToFoundPairs(FrameRunOf<FixedWorldCells>&, int);
template void ApplyRuleToWholeWorldPairs(FrameRunOf<FixedWorldCells>&, int);
#if QUORVALE_ANY_SIDE
template void ApplyRule(FrameRunOf<AnyWorldCells>&);
template void ApplyRuleToFoundPairs(FrameRunOf<AnyWorldCells>&, int);
template void ApplyRuleToWholeWorldPairs(FrameRunOf<AnyWorldCells>&, int);
#endif

} // namespace quorvale
