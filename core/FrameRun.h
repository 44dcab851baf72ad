#pragma once
// One frame's working set, which every step of a move attempt reads and writes: the World and
// planes of the state it changes, working copies of the random source and of what attempts
// carry over (written back when the frame ends), the settings in force, the censuses of the
// attempt under way and the frame's moves.
//
// The threshold and the mobility item start each frame at the settings' values; rules 2 and 18
// change the threshold and rule 1 the mobility from one attempt to the next within the frame.

#include <array>

#include "CandidateSearch.h"
#include "CensusCounts.h"
#include "Settings.h"
#include "SimState.h"
#include "WorldView.h"

namespace quorvale {

template <class Cells> struct FrameRunOf {
    using WorldType = Cells;
    // `movesView`, when given, is the world view each move is drawn into as it happens (the
    // window's 200 x 200 World only).
    FrameRunOf(SimState& state, Cells& world, const Settings& settings, PixelBuffer* movesView = nullptr);
    // Puts back the random source, the search's cache and what the attempts carry over.
    ~FrameRunOf();
    FrameRunOf& operator=(const FrameRunOf&) = delete;

    // A copy for one loop over attempts, which writes nothing back itself: a loop working on an
    // object of its own, whose address no call takes, keeps the World's place in a register
    // instead of loading it again after every store to a cell.
    struct LoopCopy { };
    FrameRunOf(const FrameRunOf& other, LoopCopy);
    // What a loop copy changed, taken back when its loop ends.
    void TakeBack(const FrameRunOf& loop);

    Cells& World;
    const Plane& PlaneRed;
    const Plane& PlaneGreen;
    RandomSource Random;
    CandidateSearchCache SearchCache;

    int RuleIndex;
    int ApplyTo;
    int ShapeSetting; // the shape every attempt takes, except under rule 4
    int Population;
    int Preference;
    int MobilityIndex;

    int NeighborhoodShape;
    Cell Home;
    Cell Destination;
    // Where Home and Destination stand in the World's lists when this attempt's search drew them
    // from there, so that the move finds them without a look-up; kPlaceUnknown otherwise.
    int HomePlace = kPlaceUnknown;
    int DestinationPlace = kPlaceUnknown;
    int MoverType;

    Census HomeNear {};
    Census DestNear {};
    Census HomeBlock {};
    Census DestBlock {};
    Census HomeRing {};
    Census DestRing {};

    std::array<int, kAgentColorCount> MovesByType {}; // cyan, magenta, yellow, silver
    int MovesAll = 0;

    PixelBuffer* const MovesView;

    // A plane's value at cell c.
    std::uint8_t PlaneAt(const Plane& plane, Cell c) const { return plane[std::size_t(c.x) * std::size_t(World.Side()) + std::size_t(c.y)]; }

private:
    FrameRunOf(const FrameRunOf&) = default; // only as a loop copy, which writes nothing back
    SimState* state_; // none for a loop copy
};

// The window's 200 x 200 World, which the tests of single attempts work on.
struct FrameRun : FrameRunOf<FixedWorldCells> {
    FrameRun(SimState& state, const Settings& settings, PixelBuffer* movesView = nullptr)
        : FrameRunOf(state, state.World.Fixed(), settings, movesView)
    {
    }
};

template <class Cells>
FrameRunOf<Cells>::FrameRunOf(SimState& state, Cells& world, const Settings& settings, PixelBuffer* movesView)
    : World(world)
    , PlaneRed(state.PlaneRed)
    , PlaneGreen(state.PlaneGreen)
    , Random(state.Random)
    , SearchCache(state.SearchCache)
    , RuleIndex(settings.rule)
    , ApplyTo(settings.applyTo)
    , ShapeSetting(settings.shape)
    , Population(state.Population)
    , Preference(settings.preference)
    , MobilityIndex(settings.mobility)
    , NeighborhoodShape(state.Carry.NeighborhoodShape)
    , Home(state.Carry.Home)
    , Destination(state.Carry.Destination)
    , MoverType(state.Carry.MoverType)
    , MovesView(movesView)
    , state_(&state)
{
}

// Inline, as the loops' own copies must be: a call that saw a copy would make every store to a
// cell a possible change of it.
template <class Cells>
inline FrameRunOf<Cells>::FrameRunOf(const FrameRunOf& other, LoopCopy)
    : FrameRunOf(other)
{
    state_ = nullptr;
}

template <class Cells> inline void FrameRunOf<Cells>::TakeBack(const FrameRunOf& loop)
{
    Random = loop.Random;
    SearchCache = loop.SearchCache;
    Preference = loop.Preference;
    MobilityIndex = loop.MobilityIndex;
    NeighborhoodShape = loop.NeighborhoodShape;
    Home = loop.Home;
    Destination = loop.Destination;
    HomePlace = loop.HomePlace;
    DestinationPlace = loop.DestinationPlace;
    MoverType = loop.MoverType;
    MovesByType = loop.MovesByType;
    MovesAll = loop.MovesAll;
}

template <class Cells> inline FrameRunOf<Cells>::~FrameRunOf()
{
    if (!state_) return;
    state_->Random = Random;
    state_->SearchCache = SearchCache;
    state_->Carry = { NeighborhoodShape, Home, Destination, MoverType };
}

// Moves the agent from Home to Destination and counts the move; `DrawsMoves` draws it into the
// MovesView too, which the frame's loops decide once, so that neither way makes a call.
template <bool DrawsMoves, class Run> [[gnu::always_inline]] inline void MoveAgent(Run& run)
{
    ++run.MovesAll;
    if (IsAgent(run.MoverType)) ++run.MovesByType[std::size_t(run.MoverType - 1)];
    run.World.Move(run.Home, run.HomePlace, run.Destination, run.DestinationPlace);
    // What the two cells now hold is known: the mover at the Destination, nothing at Home.
    if constexpr (DrawsMoves) {
        run.MovesView->FillSquare2(2 * run.Destination.x, 2 * run.Destination.y, kCellColors[std::size_t(run.MoverType)]);
        run.MovesView->FillSquare2(2 * run.Home.x, 2 * run.Home.y, kCellColors[CellEmpty]);
    }
}

template <class Run> inline void MoveAgent(Run& run) { run.MovesView ? MoveAgent<true>(run) : MoveAgent<false>(run); }

// MoveAgent when `moves`, without a branch on it (WorldCellsOf::MoveIf): for the loops that draw
// no moves.
template <class Run> [[gnu::always_inline]] inline void MoveAgentIf(Run& run, bool moves)
{
    run.MovesAll += int(moves);
    if (IsAgent(run.MoverType)) [[likely]]
        run.MovesByType[std::size_t(run.MoverType - 1)] += int(moves);
    run.World.MoveIf(moves, run.Home, run.HomePlace, run.Destination, run.DestinationPlace);
}

} // namespace quorvale
