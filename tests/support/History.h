#pragma once
// Random histories of what a front door lets a user do to a simulation, read from bytes (the
// fuzzer's input, or bytes a seeded generator made), played on several states at once and
// checked after every action:
//   - what follows each World's cells (its lists, their counts, the margins) agrees with them;
//   - a frame's moves keep each color's count, and its All is the sum of its colors;
//   - at side 200, the window's layout and the layout of any side, driven alike, keep the same
//     World, the same list order, random state, frame number, population and carry;
//   - a copy and a state restored from its snapshot, taken at some point, go on exactly as the
//     original from there.
// The actions: fills by preset (the one outside the list too) and by percentages (refused ones
// too), Kill, nib painting of every code and size, Save and Open of text and .npy files, a World
// assigned, a bitmap's planes imported and turned into the World, frames under any rule,
// threshold, mobility item (and one outside the table), shape and apply-to, a reseed, a count,
// and copies and snapshots. With the teaching model, settings may also choose it (any radius
// to 3, shape, edges, update, relocation and thresholds), and its steps are checked too: each
// agent keeps its place in the list (its id) and its color, and every move is some agent's.

#include <cstdint>
#include <span>
#include <string>

namespace quorvale::testing {

struct HistoryOutcome {
    bool whole = true; // every invariant held after every action
    std::string actions; // the actions played, a line each
    std::string failure; // the first invariant broken, and after which action
};

// `scratch` is a folder for the files the history saves and opens.
HistoryOutcome PlayHistory(std::span<const std::uint8_t> bytes, const std::string& scratch, bool teachingModel = false);

} // namespace quorvale::testing
