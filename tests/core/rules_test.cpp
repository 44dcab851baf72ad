/*
 * Checks which attempted moves the rules accept, and what an attempt leaves behind for the next
 * one. The single-attempt tests describe the surroundings of a Destination and a Home as small
 * pictures; Moves paints them on a barrier world, loads the frame's fields, calls ApplyRule and
 * reads the result back from the cells. The frame is reused between attempts, so values that Moves
 * does not set, such as the working neighborhood shape, carry over, and some tests rely on that
 * order. The last two tests run whole frames on a filled or sparsely seeded simulation instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/Census.h"
#include "core/FrameRun.h"
#include "form/Counts.h"
#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "core/Rules.h"
#include "form/FillButtons.h"
#include "support/MoveChecker.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::CellAt;
using testing::NewFrame;
using testing::NewSimulation;
using testing::SetCell;
using testing::TestFrame;

// Neighborhoods are drawn as strings, row by row from the top: 9 characters for the 3 × 3
// square, 25 for the 5 × 5 block; the center character is ignored. '.' empty, 'c' cyan,
// 'm' magenta, 'y' yellow, 's' silver, '#' barrier. Everything not drawn is barrier.
constexpr Cell kDest { 50, 50 };
// Far enough from the Destinations used here that the two 5 × 5 blocks never overlap, even when a
// block wraps round an edge. Drawing one therefore cannot alter the other.
constexpr Cell kHome { 150, 150 };

// Any character without a case of its own becomes a barrier, so the 'X' that marks the center of
// some pictures needs no entry.
int CodeOf(char c)
{
    switch (c) {
    case '.': return CellEmpty;
    case 'c': return CellCyan;
    case 'm': return CellMagenta;
    case 'y': return CellYellow;
    case 's': return CellSilver;
    default: return CellBarrier;
    }
}

// Paints a picture around a center cell, the center included, so the caller must set the center's
// real content afterwards. Coordinates wrap: the first character of a 3 × 3 picture centered on
// (0, 50) lands on (199, 49).
void Draw(TestFrame& sim, Cell center, const std::string& picture)
{
    // No picture means surroundings of barrier only, which holds because Moves has filled the
    // world with barriers first.
    if (picture.empty()) return;
    // Any length other than 25 is read as a 3 × 3 picture, so a picture must have exactly 9 or 25
    // characters.
    const int side = picture.size() == 25 ? 5 : 3;
    const int half = side / 2;
    // Characters run left to right, then down. In a 9-character picture, index 5 is row 1, column
    // 2: the cell directly to the right of the center.
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            SetCell(sim, WrapIndex(center.x + col - half), WrapIndex(center.y + row - half), CodeOf(picture[row * side + col]));
}

// One attempted move. The tests fill it by position, so the order of the members matters: a new
// one belongs at the end with a default value, or every row of the table shifts.
struct Attempt {
    int rule;
    // The cell code of the agent placed at Home. It must be an agent's code, since Moves
    // recognizes a move by finding this code in the Destination, which starts out empty.
    int mover;
    std::optional<int> preference; // none: the threshold the previous attempts left
    // 0 judges the Destination alone; 1 also compares it with Home, under the rules that read this
    // setting. Some rules, such as 9 and 16, look at Home whatever the value.
    int applyTo;
    std::string dest;
    std::string home = {};
    // The shape as set on the form. Rule 4 picks its own shape for cyan, magenta and yellow, so
    // its rows pass a conflicting one here to show that it is ignored.
    int shape = Moore;
    Cell destination = kDest;
};

// Sets up one attempt on a barrier world and runs the rule; true when the mover moved.
bool Moves(TestFrame& sim, const Attempt& a)
{
    // Repainting the whole world removes the cells of the previous attempt, so only the fields of
    // the frame can carry anything over.
    testing::FillAll(sim, CellBarrier);
    Draw(sim, a.destination, a.dest);
    Draw(sim, kHome, a.home);
    // The two centers come after the pictures, because Draw has just written the pictures' own
    // center characters there.
    SetCell(sim, a.destination.x, a.destination.y, CellEmpty);
    SetCell(sim, kHome.x, kHome.y, a.mover);
    sim.Home = kHome;
    sim.Destination = a.destination;
    sim.MoverType = a.mover;
    sim.RuleIndex = a.rule;
    // Without a value the frame keeps the threshold the last rule worked with, which is what the
    // rule 2 silver test measures.
    if (a.preference) sim.Preference = *a.preference;
    sim.ApplyTo = a.applyTo;
    // Only the setting is written. The working shape, NeighborhoodShape, is left as the last
    // attempt had it, and the rule 4 silver test depends on that.
    sim.ShapeSetting = a.shape;
    // Cleared for each attempt, so that the counter can be compared with exactly 0 or 1 below.
    sim.MovesAll = 0;
    ApplyRule(sim);
    const bool moved = CellAt(sim, a.destination.x, a.destination.y) == a.mover;
    EXPECT_EQ(sim.MovesAll, moved ? 1 : 0);
    // Together with the check of the Destination this shows that the agent is in one place only: a
    // move empties Home, and a refusal leaves the mover there.
    EXPECT_EQ(CellAt(sim, kHome.x, kHome.y), moved ? CellEmpty : a.mover);
    return moved;
}

// One row of the table: a label that starts with the rule number, the attempt, and whether the
// mover should move.
struct RuleCase {
    const char* name;
    Attempt attempt;
    bool moves;
};

// Rows mostly come in pairs on either side of a limit, so that a condition off by one fails one of
// them. In "0 home worse moves" the Destination shows 3 cyan, which meets the threshold of 3, and
// Home shows 2, so the agent goes; in the row before it Home also shows 3 and the agent stays.
// Rule 18 has no row because its threshold comes from the red plane, which an Attempt cannot
// describe.
const RuleCase kRuleCases[] = {
    // rule 0: the preference test on the near census
    { "0 cyan meets 3", { 0, CellCyan, 3, 0, "cc.c#...." }, true },
    { "0 cyan misses 3", { 0, CellCyan, 3, 0, "cc.m#...." }, false },
    { "0 home as good stays", { 0, CellCyan, 3, 1, "ccc##....", "ccc##...." }, false },
    { "0 home worse moves", { 0, CellCyan, 3, 1, "ccc##....", "cc.##...." }, true },
    { "0 no threshold", { 0, CellSilver, 0, 0, "" }, true },
    // rule 1: exactly P own-color neighbors; with Home, Home must not have P
    { "1 exactly P", { 1, CellMagenta, 2, 0, "mm......." }, true },
    { "1 more than P", { 1, CellMagenta, 2, 0, "mmm......" }, false },
    { "1 home also P", { 1, CellMagenta, 2, 1, "mm.......", "m.m......" }, false },
    { "1 home not P", { 1, CellMagenta, 2, 1, "mm.......", "mmm......" }, true },
    // rule 2: cyan 5, magenta 3, yellow 0, whatever the slider
    { "2 cyan needs 5", { 2, CellCyan, 0, 0, "cccc#...." }, false },
    { "2 cyan has 5", { 2, CellCyan, 0, 0, "ccccXc..." }, true },
    { "2 magenta has 3", { 2, CellMagenta, 8, 0, "mmm......" }, true },
    { "2 magenta needs 3", { 2, CellMagenta, 0, 0, "mm......." }, false },
    { "2 yellow needs none", { 2, CellYellow, 8, 0, "" }, true },
    // rule 3: cyan ≥ 4 cyan, magenta ≥ 2 cyan, yellow ≥ 2 yellow
    { "3 cyan 4", { 3, CellCyan, 0, 0, "cccc....." }, true },
    { "3 cyan 3", { 3, CellCyan, 0, 0, "ccc......" }, false },
    { "3 cyan home as good", { 3, CellCyan, 0, 1, "cccc.....", "cccc....." }, false },
    { "3 magenta counts cyan", { 3, CellMagenta, 0, 0, "cc......." }, true },
    { "3 magenta ignores magenta", { 3, CellMagenta, 0, 0, "mmmmmmmmm" }, false },
    { "3 yellow one is not enough", { 3, CellYellow, 0, 0, "y........" }, false },
    { "3 yellow two", { 3, CellYellow, 0, 0, "yy......." }, true },
    { "3 yellow home better", { 3, CellYellow, 0, 1, "yy.......", "yyy......" }, false },
    // rule 4: cyan Moore, magenta Tong, yellow VonNeumann, whatever the edit says
    { "4 magenta sees only diagonals", { 4, CellMagenta, 1, 0, ".m.m#m.m.", "", VonNeumann }, false },
    { "4 magenta diagonal", { 4, CellMagenta, 1, 0, "m........", "", VonNeumann }, true },
    { "4 yellow sees only orthogonals", { 4, CellYellow, 1, 0, "y.y...y.y", "", Tong }, false },
    { "4 yellow orthogonal", { 4, CellYellow, 1, 0, ".y.......", "", Tong }, true },
    { "4 cyan sees all", { 4, CellCyan, 2, 0, "c.......c", "", Tong }, true },
    // rule 5
    { "5 cyan 2C 1Y", { 5, CellCyan, 0, 0, "ccy......" }, true },
    { "5 cyan 2C 2Y", { 5, CellCyan, 0, 0, "ccyy....." }, false },
    { "5 magenta 1C 1Y", { 5, CellMagenta, 0, 0, "c...#...y" }, true },
    { "5 magenta no C", { 5, CellMagenta, 0, 0, "yy......." }, false },
    { "5 yellow exactly 2", { 5, CellYellow, 0, 0, "yy......." }, true },
    { "5 yellow 3", { 5, CellYellow, 0, 0, "yyy......" }, false },
    // rules 6, 7, 8: direct neighbors
    { "6 cyan falling diagonal", { 6, CellCyan, 0, 0, "c........" }, true },
    { "6 cyan falling diagonal below", { 6, CellCyan, 0, 0, "........c" }, true },
    { "6 cyan rising diagonal", { 6, CellCyan, 0, 0, "..c...c.." }, false },
    { "6 magenta rising diagonal", { 6, CellMagenta, 0, 0, "..m......" }, true },
    { "6 magenta falling diagonal", { 6, CellMagenta, 0, 0, "m.......m" }, false },
    { "6 yellow two yellow", { 6, CellYellow, 0, 0, ".y.y....." }, true },
    { "6 yellow one yellow", { 6, CellYellow, 0, 0, ".y......." }, false },
    { "7 yellow two cyan", { 7, CellYellow, 0, 0, "c.c......" }, true },
    { "7 yellow two magenta", { 7, CellYellow, 0, 0, "m......m." }, true },
    { "7 yellow one of each", { 7, CellYellow, 0, 0, "c......m." }, false },
    { "7 cyan as 6", { 7, CellCyan, 0, 0, "........c" }, true },
    { "8 yellow above", { 8, CellYellow, 0, 0, ".y......." }, true },
    { "8 yellow below", { 8, CellYellow, 0, 0, ".......y." }, true },
    { "8 yellow beside", { 8, CellYellow, 0, 0, "...y.y..." }, false },
    { "8 magenta as 6", { 8, CellMagenta, 0, 0, "......m.." }, true },
    // rule 9: wanted count at the Destination, or leave a crowded Home
    { "9 cyan P0 never for the Destination", { 9, CellCyan, 0, 0, "" }, false },
    { "9 cyan P0 leaves a cyan Home", { 9, CellCyan, 0, 0, "", "c........" }, true },
    { "9 cyan P2 wants 1", { 9, CellCyan, 2, 0, "c........" }, true },
    { "9 magenta P2 wants 2", { 9, CellMagenta, 2, 0, "mm......." }, true },
    { "9 magenta P2 leaves 3", { 9, CellMagenta, 2, 0, "", "mmm......" }, true },
    { "9 magenta P2 stays at 2", { 9, CellMagenta, 2, 0, "", "mm......." }, false },
    { "9 yellow P1 stays at 2", { 9, CellYellow, 1, 0, "", "yy......." }, false },
    { "9 yellow P1 leaves 3", { 9, CellYellow, 1, 0, "", "yyy......" }, true },
    { "9 silver P1 wants 1", { 9, CellSilver, 1, 0, "s........" }, true },
    // rule 10: Home's own count compared with the truth value of the condition
    { "10 cyan P0 no magenta: 1 > 0", { 10, CellCyan, 0, 0, "", "c........" }, true },
    { "10 cyan P0 crowded by magenta: 1 > 1", { 10, CellCyan, 0, 0, "", "cmmm....." }, false },
    { "10 cyan P0 crowded by magenta: 2 > 1", { 10, CellCyan, 0, 0, "", "ccmm#m..." }, true },
    { "10 cyan P3 wants 2", { 10, CellCyan, 3, 0, "cc......." }, true },
    { "10 yellow P2: 1 > 1", { 10, CellYellow, 2, 0, "", "y........" }, false },
    { "10 yellow P2: 2 > 1", { 10, CellYellow, 2, 0, "", "yy......." }, true },
    { "10 yellow P2 wants 2", { 10, CellYellow, 2, 0, "yy......." }, true },
    { "10 magenta as 9", { 10, CellMagenta, 2, 0, "", "mmm......" }, true },
    // rule 11
    { "11 two empty cells at Home", { 11, CellSilver, 9, 0, "", ".#.######" }, true },
    { "11 one empty cell at Home", { 11, CellSilver, 9, 0, "", ".########" }, false },
    { "11 cyan wants P-1", { 11, CellCyan, 3, 0, "cc#######" }, true },
    { "11 yellow wants P+1", { 11, CellYellow, 1, 0, "yy#######" }, true },
    { "11 silver wants P+2", { 11, CellSilver, 0, 0, "ss#######" }, true },
    { "11 magenta wants P", { 11, CellMagenta, 1, 0, "mm#######" }, false },
    // rule 12
    { "12 cyan at least P", { 12, CellCyan, 2, 0, "cc......." }, true },
    { "12 magenta 1C 1Y", { 12, CellMagenta, 8, 0, "cy......." }, true },
    { "12 magenta 2C 1Y", { 12, CellMagenta, 0, 0, "ccy......" }, false },
    { "12 yellow below P", { 12, CellYellow, 3, 0, "yy......." }, false },
    // rules 13 to 15: block and ring
    { "13 block 10 of 24",
        { 13, CellCyan, 10, 0,
            "ccccc"
            "ccccc"
            "##X##"
            "#####"
            "#####" },
        true },
    { "13 block 9 of 24",
        { 13, CellCyan, 10, 0,
            "ccccc"
            "cccc#"
            "##X##"
            "#####"
            "#####" },
        false },
    { "13 home block as good",
        { 13, CellCyan, 10, 1,
            "ccccc"
            "ccccc"
            "##X##"
            "#####"
            "#####",
            "ccccc"
            "ccccc"
            "##X##"
            "#####"
            "#####" },
        false },
    { "14 Moore ring skips the near cells",
        { 14, CellCyan, 5, 0,
            "ccccc"
            "#ccc#"
            "#cXc#"
            "#ccc#"
            "#####" },
        true },
    { "14 Moore ring 4",
        { 14, CellCyan, 5, 0,
            "cccc#"
            "#ccc#"
            "#cXc#"
            "#ccc#"
            "#####" },
        false },
    { "14 Tong ring takes the orthogonals",
        { 14, CellCyan, 5, 0,
            "cccc#"
            "#ccc#"
            "#cX##"
            "#####"
            "#####",
            "", Tong },
        true },
    { "14 Tong ring can pass 16",
        { 14, CellCyan, 18, 0,
            "ccccc"
            "c#c#c"
            "ccXcc"
            "c#c#c"
            "ccccc",
            "", Tong },
        true },
    { "15 P0 moves every color", { 15, CellSilver, 0, 0, "" }, true },
    { "15 empty ring",
        { 15, CellYellow, 3, 0,
            "...##"
            "#####"
            "##X##"
            "#####"
            "#####" },
        true },
    { "15 empty near cells do not count",
        { 15, CellYellow, 3, 0,
            "#####"
            "#...#"
            "#.X.#"
            "#...#"
            "#####" },
        false },
    // rule 16
    { "16 cyan avoids a yellow Home", { 16, CellCyan, 1, 0, "", "y........" }, true },
    { "16 cyan content", { 16, CellCyan, 1, 0, "", "" }, false },
    { "16 magenta P0 always", { 16, CellMagenta, 0, 0, "" }, true },
    { "16 yellow drawn to magenta", { 16, CellYellow, 2, 0, "mm......." }, true },
    { "16 yellow drawn to cyan", { 16, CellYellow, 2, 0, "c.c......" }, true },
    { "16 yellow not enough", { 16, CellYellow, 2, 0, "cm......." }, false },
    // rule 17: empty space at the Destination
    { "17 cyan P0 no empty", { 17, CellCyan, 0, 0, "" }, true },
    { "17 cyan P0 one empty", { 17, CellCyan, 0, 0, ".########" }, false },
    { "17 magenta P+1", { 17, CellMagenta, 0, 0, ".########" }, true },
    { "17 yellow P0 never", { 17, CellYellow, 0, 0, "" }, false },
    { "17 yellow P-1", { 17, CellYellow, 3, 0, "..#######" }, true },
    { "17 magenta P8 needs 9", { 17, CellMagenta, 8, 0, "........." }, false },
    // rule 19
    { "19 cyan 1Y 1S", { 19, CellCyan, 0, 0, "ys......." }, true },
    { "19 cyan 2Y", { 19, CellCyan, 0, 0, "yy......." }, false },
    { "19 magenta 3Y", { 19, CellMagenta, 0, 0, "yyy......" }, true },
    { "19 magenta 4Y", { 19, CellMagenta, 0, 0, "yyyy....." }, false },
    { "19 yellow 4S", { 19, CellYellow, 0, 0, "ssss....." }, true },
    { "19 silver home 2S", { 19, CellSilver, 0, 0, "", "ss......." }, true },
    { "19 silver home 1S", { 19, CellSilver, 0, 0, "ssss#ssss", "s........" }, false },
    // outside the rule list
    { "20 moves nobody", { 20, CellCyan, 0, 0, "" }, false },
    { "-1 moves nobody", { -1, CellCyan, 0, 0, "" }, false },
};

// All rows share one frame, yet their order does not matter for the threshold, since each row
// gives its own. Silver under rules 2 and 4, where the answer depends on earlier attempts, is kept
// out of the table and tested separately.
TEST(ApplyRule, EachRuleMovesWhenItsConditionHolds)
{
    auto sim = NewFrame();
    for (const RuleCase& c : kRuleCases) EXPECT_EQ(Moves(*sim, c.attempt), c.moves) << "rule " << c.name;
}

TEST(ApplyRule, RulesThatIgnoreApplyToGiveTheSameAnswerForBoth)
{
    auto sim = NewFrame();
    for (const RuleCase& c : kRuleCases) {
        const int rule = c.attempt.rule;
        // The rules whose answer may change with the apply-to setting. A rule that starts or stops
        // reading it has to be added or removed here.
        const bool readsApplyTo = (rule >= 0 && rule <= 4) || (rule >= 13 && rule <= 15) || rule == 18;
        if (readsApplyTo) continue;
        Attempt other = c.attempt;
        // Swaps 0 and 1.
        other.applyTo = 1 - other.applyTo;
        // A Home drawn like the Destination would fail every apply-to comparison.
        other.home = other.home.empty() ? other.dest : other.home;
        // Skips rows that draw only a Destination, because giving them a Home picture could change
        // the answer by itself: "9 cyan P2 wants 1" is skipped. Rows with a Home picture, or with
        // no picture at all, are run with nothing but apply-to changed.
        if (other.home != c.attempt.home) continue;
        EXPECT_EQ(Moves(*sim, other), c.moves) << "rule " << c.name;
    }
}

TEST(ApplyRule, SilverNeverMovesUnderTheRulesWithoutASilverClause)
{
    auto sim = NewFrame();
    // The rules under which silver stays put whatever surrounds it. Rule 2 is absent because
    // silver can move there on a threshold left by another color.
    for (int rule : { 3, 5, 6, 7, 8, 12, 16, 17 }) {
        // The surroundings are all barrier, all silver, all empty, and a mix. The center is
        // overwritten, so the mix has 5 silver and 3 empty neighbors.
        for (const char* around : { "", "sssssssss", ".........", "ss.ss.ss." }) {
            EXPECT_FALSE(Moves(*sim, { rule, CellSilver, 0, 0, around, around })) << "rule " << rule;
            // A Home ringed by yellow is one that cyan would leave under rule 16 at this
            // threshold; silver must not inherit that clause.
            EXPECT_FALSE(Moves(*sim, { rule, CellSilver, 1, 0, around, "yyyyyyyyy" })) << "rule " << rule;
        }
    }
}

// A 1 in either coordinate makes these direct-neighbor tests fail, even when the matching
// neighbors lie elsewhere. The yellow agent bound for (1, 50) has yellow both above and below at
// column 1, rows 49 and 51, and still stays.
TEST(ApplyRule, DiagonalAndVerticalTestsFailAtColumnOrRowOne)
{
    auto sim = NewFrame();
    for (Cell d : { Cell { 1, 50 }, Cell { 50, 1 }, Cell { 1, 1 } }) {
        // Every diagonal is cyan, so the picture itself would satisfy the rule and the refusal can
        // come only from the position.
        Attempt cyan { 6, CellCyan, 0, 0, "c.c.#.c.c" };
        cyan.destination = d;
        EXPECT_FALSE(Moves(*sim, cyan));
        Attempt magenta { 7, CellMagenta, 0, 0, "m.m.#.m.m" };
        magenta.destination = d;
        EXPECT_FALSE(Moves(*sim, magenta));
        Attempt yellow { 8, CellYellow, 0, 0, ".y..#..y." };
        yellow.destination = d;
        EXPECT_FALSE(Moves(*sim, yellow));
    }
}

TEST(ApplyRule, DiagonalAndVerticalTestsWrapAtTheGridsEdges)
{
    auto sim = NewFrame();
    struct Case {
        int rule, mover;
        const char* around;
        Cell destination;
    } cases[] = {
        { 6, CellCyan, "c........", { 0, 50 } }, // looks at (199, 49)
        { 6, CellCyan, "........c", { 199, 50 } }, // looks at (0, 51)
        { 7, CellMagenta, "..m......", { 50, 0 } }, // looks at (51, 199)
        { 7, CellMagenta, "......m..", { 50, 199 } }, // looks at (49, 0)
        { 8, CellYellow, ".y.......", { 0, 0 } }, // looks at (0, 199)
        { 8, CellYellow, ".......y.", { 199, 199 } }, // looks at (199, 0)
    };
    // Each picture holds a single matching neighbor, and it lies across an edge, so the move
    // succeeds only if the rule wraps its coordinates as Draw does.
    for (const Case& c : cases) {
        Attempt a { c.rule, c.mover, 0, 0, c.around };
        a.destination = c.destination;
        EXPECT_TRUE(Moves(*sim, a)) << "rule " << c.rule << " at " << c.destination.x << "," << c.destination.y;
    }
}

// The expected thresholds equal the red value divided by 52, rounded down: 103 gives 1, 104 gives
// 2, and 255 gives 4. The cases sit on both sides of several steps.
TEST(ApplyRule, Rule18TakesTheThresholdFromTheRedPlane)
{
    auto sim = NewFrame();
    struct Case {
        int red;
        int threshold;
    } cases[] = { { 0, 0 }, { 51, 0 }, { 52, 1 }, { 103, 1 }, { 104, 2 }, { 207, 3 }, { 208, 4 }, { 255, 4 } };
    for (const Case& c : cases) {
        // Red is zero everywhere but at the Destination, so a threshold read from another cell
        // would come out as 0.
        sim->state.PlaneRed.fill(0);
        sim->state.PlaneRed[CellIndex(kDest)] = std::uint8_t(c.red);
        std::string around = "########";
        // Places exactly as many yellow neighbors as the threshold asks. At most 4 are needed, so
        // they fill indexes 0 to 3 and never reach the center at index 4, which would not count.
        for (int i = 0; i < c.threshold; ++i) around[std::size_t(i)] = 'y';
        // The attempt starts with a threshold of 9, more than eight neighbors could meet, so it
        // succeeds only if the rule replaces that value with the one from the plane.
        EXPECT_TRUE(Moves(*sim, { 18, CellYellow, 9, 0, around + "#" })) << "red " << c.red;
        EXPECT_EQ(sim->Preference, c.threshold);
        if (c.threshold > 0) {
            // Takes away the last yellow neighbor. With red at 104 the threshold is 2 and one
            // yellow remains, so the agent must stay.
            around[std::size_t(c.threshold - 1)] = '#';
            EXPECT_FALSE(Moves(*sim, { 18, CellYellow, 0, 0, around + "#" })) << "red " << c.red;
        }
    }
}

TEST(ApplyRule, Rule4SilverKeepsTheShapeOfTheLastOtherMover)
{
    auto sim = NewFrame();
    // Orthogonal silver neighbors only: Tong sees none, Moore and VonNeumann see four.
    const char* orthogonalSilver = ".s.s#s.s.";
    // With a threshold of 0 the magenta agent moves even among barriers; the attempt is made for
    // the Tong shape it leaves behind.
    ASSERT_TRUE(Moves(*sim, { 4, CellMagenta, 0, 0, "", "", Moore }));
    EXPECT_EQ(sim->NeighborhoodShape, Tong);
    // Silver sees no diagonal neighbor through the inherited Tong and misses its threshold of 1.
    // Had it read the setting, Moore, it would have seen four and moved.
    EXPECT_FALSE(Moves(*sim, { 4, CellSilver, 1, 0, orthogonalSilver, "", Moore }));
    EXPECT_EQ(sim->ShapeSetting, Moore) << "the setting is not changed";
    ASSERT_TRUE(Moves(*sim, { 4, CellYellow, 0, 0, "", "", Moore }));
    // The reverse: yellow has left VonNeumann, which sees all four silver neighbors, while the
    // setting, Tong, would see none.
    EXPECT_TRUE(Moves(*sim, { 4, CellSilver, 1, 0, orthogonalSilver, "", Tong }));
    // Any other rule reads the edit again.
    EXPECT_FALSE(Moves(*sim, { 0, CellSilver, 1, 0, orthogonalSilver, "", Tong }));
}

TEST(ApplyRule, Rule2SilverKeepsTheThresholdOfTheLastOtherMover)
{
    auto sim = NewFrame();
    // The 7 passed in is overwritten by yellow's own threshold of 0, which then stays in the
    // frame.
    ASSERT_TRUE(Moves(*sim, { 2, CellYellow, 7, 0, "" }));
    EXPECT_EQ(sim->Preference, 0);
    EXPECT_TRUE(Moves(*sim, { 2, CellSilver, std::nullopt, 0, "" })) << "threshold 0 after yellow";
    ASSERT_TRUE(Moves(*sim, { 2, CellCyan, 0, 0, "ccccXc..." }));
    EXPECT_FALSE(Moves(*sim, { 2, CellSilver, std::nullopt, 0, "ssss#...." })) << "threshold 5 after cyan";
    // The refused attempt above leaves the threshold at 5, so one more silver neighbor, five
    // instead of four, is enough.
    EXPECT_TRUE(Moves(*sim, { 2, CellSilver, std::nullopt, 0, "ssss#s..." }));
}

TEST(ApplyRule, Rule1TakesTheMobilityFromTheGreenPlane)
{
    auto sim = NewFrame();
    sim->state.PlaneGreen[CellIndex(kDest)] = 9;
    // The outcome is not checked here: the attempt is made for its side effect, copying the green
    // value at the Destination into MobilityIndex.
    Moves(*sim, { 1, CellCyan, 0, 0, "" });
    EXPECT_EQ(sim->MobilityIndex, 9);

    // A green value of 10 or more names no radius: the next draws keep this Destination.
    sim->state.PlaneGreen[CellIndex(kDest)] = 10;
    // Under rule 1 a threshold of 5 with no cyan neighbors refuses the move, so the Destination is
    // still empty and can be offered again. With 0 the agent would have moved in.
    Moves(*sim, { 1, CellCyan, 5, 0, "" });
    EXPECT_EQ(sim->MobilityIndex, 10);
    SetCell(*sim, 3, 3, CellYellow);
    ASSERT_TRUE(FindCandidatePair(*sim));
    EXPECT_EQ(sim->Destination, kDest);
}

// A frame under rule 1 over a green plane of 20 fixes the Destination after the first attempt;
// once an agent has moved in, no attempt of the frame can succeed and each ends at once.
TEST(ApplyRule, Rule1FixedDestinationFillsOnceAndTheFrameGoesOn)
{
    auto sim = NewSimulation(3);
    // Lone cyan agents: the first attempt's Destination has no cyan neighbor, so under P = 0
    // its agent moves there.
    for (int i = 0; i < 10; ++i) SetCell(*sim, 20 * i, 20 * i, CellCyan);
    // The population must be up to date, because it is handed to ApplyRuleToFoundPairs below.
    CountPopulation(*sim);
    // Filled everywhere, since the first Destination is drawn at random: whichever cell it is, its
    // green value is 10 or more and fixes it.
    sim->State.PlaneGreen.fill(20);
    sim->Form.ComboBoxRulesIndex = 1;
    MoveSlider(*sim, sim->Form.TrackBarPreference, 0);
    sim->FrameLimit = 1;
    {
        // The frame's attempts as the Run makes them, watched from inside.
        FrameRun run(sim->State, FormSettings(*sim));
        ApplyRuleToFoundPairs(run, sim->State.Population);
        EXPECT_EQ(run.MobilityIndex, 20);
        // Exactly one move: the first agent occupies the fixed Destination, and the remaining
        // attempts find it taken.
        EXPECT_EQ(run.MovesAll, 1);
    }
    // Read once run has gone out of scope, from the Destination carried in the state: the cell now
    // holds the agent that moved in.
    EXPECT_EQ(CellAt(*sim, sim->State.Carry.Destination.x, sim->State.Carry.Destination.y), CellCyan);
}

TEST(ApplyRule, EveryRuleMovesAtMostOnceAndKeepsTheAgents)
{
    // Under "200" the Run's own loop for the rule does the attempts, under "10" one by one.
    for (int rule = 0; rule < kRuleCount; ++rule) {
        // Every combination of the two apply-to values with mobility items 0 and 4, so that each
        // rule goes through both kinds of loop.
        for (auto [applyTo, mobility] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 4 }, { 1, 4 } }) {
            auto sim = NewSimulation(rule + 100);
            SelectFillPreset(*sim, 3);
            FillWorld(*sim);
            // Taken after the fill and compared after the frames. Moves only relocate agents, so
            // the count of each cell code must be unchanged, which also catches an agent that
            // turns into another color.
            const auto before = testing::CodeCounts(*sim);
            sim->Form.ComboBoxRulesIndex = rule;
            sim->Form.RadioGroupApplyToIndex = applyTo;
            sim->Form.RadioGroup1Index = mobility;
            MoveSlider(*sim, sim->Form.TrackBarPreference, 1);
            // A new checker for each combination, so its frame count starts from zero and must
            // reach exactly 2.
            testing::MoveChecker checker;
            for (int frame = 0; frame < 2; ++frame) RunFrame(sim->State, FormSettings(*sim), checker);
            EXPECT_EQ(checker.frames, 2) << "rule " << rule;
            EXPECT_EQ(testing::CodeCounts(*sim), before) << "rule " << rule;
        }
    }
}

} // namespace
} // namespace quorvale
