// The cut's pieces on their way into the chart's polylines: a piece met only
// after its turn joins in a later sweep; the search by end cubes joins and the
// ordered ends hide what the plain searches over every piece do, on random cuts.
#include "orvex/section_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using qor::FieldPolyline;
using V = qor::xyzVec<double>;

FieldPolyline segment(const V &a, const V &b, double va, double vb) {
    FieldPolyline p;
    p.push_back(a, V(0, 0, 1), va);
    p.push_back(b, V(0, 0, 1), vb);
    p.names = {"Cp", "T"};
    p.values = {{va, vb}, {-va, -vb}};
    return p;
}

TEST(Orvex_SectionJoin, a_piece_met_after_its_turn_joins_in_a_later_sweep) {
    // 0-1, 1-2, 2-3 with the last nearest: one pass joins 1-2 to it and
    // passes 0-1 before the end at 1 exists.
    for (bool plain : {true, false}) {
        std::vector<FieldPolyline> pieces = {segment(V(0, 0, 0), V(1, 0, 0), 0, 1),
                                             segment(V(1, 0, 0), V(2, 0, 0), 1, 2),
                                             segment(V(2, 0, 0), V(3, 0, 0), 2, 3)};
        std::vector<FieldPolyline> chart;
        join_section_pieces(pieces, {0.5, 0.5, 0.1}, 2, 0.01, chart, plain);
        ASSERT_EQ(chart.size(), 1u) << plain;
        ASSERT_EQ(chart[0].size(), 4);
        EXPECT_EQ(chart[0].points.front().x, 0);
        EXPECT_EQ(chart[0].points.back().x, 3);
        EXPECT_EQ(chart[0].values[0], (std::vector<double>{0, 1, 2, 3}));
        for (const FieldPolyline &p : pieces)
            EXPECT_TRUE(p.points.empty());
    }
}

// Chains of segments cut apart, shuffled and turned at random, with ends
// moved within a third of the tolerance, branches off the chains, stray
// pieces, and depths with ties.
std::vector<FieldPolyline> random_cut(std::mt19937 &rng, int count, double tolerance,
                                      std::vector<double> &depth) {
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> coin(0, 3);
    auto jitter = [&] { return V(unit(rng), unit(rng), unit(rng)) * (tolerance / 3 / 1.8); };
    std::vector<FieldPolyline> pieces;
    V at(0, 0, 0);
    while (int(pieces.size()) < count) {
        switch (coin(rng)) {
        case 0: // a new chain somewhere
            at = V(unit(rng), unit(rng), unit(rng)) * 20;
            break;
        case 1: { // a stray piece
            const V a = V(unit(rng), unit(rng), unit(rng)) * 20;
            pieces.push_back(segment(a, a + V(unit(rng), unit(rng), 0), unit(rng), unit(rng)));
            continue;
        }
        case 2: // a branch from the last end
            if (!pieces.empty())
                at = pieces.back().points.back();
            break;
        default:
            break;
        }
        const V next = at + V(unit(rng), unit(rng), unit(rng));
        FieldPolyline p = segment(at + jitter(), next, unit(rng), unit(rng));
        if (coin(rng) == 0)
            p.reverse();
        pieces.push_back(p);
        at = next + jitter();
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    depth.clear();
    for (size_t j = 0; j < pieces.size(); ++j)
        depth.push_back(std::round(unit(rng) * 3) / 3);
    return pieces;
}

TEST(Orvex_SectionJoin, the_end_cubes_join_as_the_plain_search_on_random_cuts) {
    std::mt19937 rng(20261220);
    int joined = 0;
    for (int count : {1, 3, 17, 101, 333, 555}) {
        for (double tolerance : {0.002, 0.05}) {
            std::vector<double> depth;
            std::vector<FieldPolyline> plain_pieces = random_cut(rng, count, tolerance, depth);
            std::vector<FieldPolyline> pieces = plain_pieces;
            const int start = nearest_section_piece(pieces, depth);
            std::vector<FieldPolyline> plain, fast;
            join_section_pieces(plain_pieces, depth, start, tolerance, plain, true);
            join_section_pieces(pieces, depth, start, tolerance, fast, false);
            ASSERT_EQ(fast.size(), plain.size()) << count << " " << tolerance;
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(fast[i].points, plain[i].points) << count << " " << i;
                EXPECT_EQ(fast[i].normals, plain[i].normals);
                EXPECT_EQ(fast[i].parameters, plain[i].parameters);
                EXPECT_EQ(fast[i].values, plain[i].values);
            }
            joined += count - int(plain.size());
        }
    }
    // The cuts had something to join.
    EXPECT_GT(joined, 500);
    std::printf("pieces joined away: %d\n", joined);
}

TEST(Orvex_SectionJoin, the_ordered_ends_hide_what_every_pair_hides_on_random_cuts) {
    std::mt19937 rng(1220);
    std::uniform_int_distribution<int> place(0, 12), coin(0, 9);
    std::uniform_real_distribution<double> unit(0, 1);
    int hidden = 0;
    for (int count : {1, 2, 9, 31, 127, 401}) {
        std::vector<FieldPolyline> plain, fast;
        std::vector<section_end> ends;
        for (int k = 0; k < count; ++k) {
            // Places on a coarse grid, so that ends coincide; some odd ones.
            section_end e;
            e.c1 = place(rng) + (coin(rng) == 0 ? unit(rng) : 0);
            e.c2 = coin(rng) == 0 ? e.c1 : e.c1 + (coin(rng) < 5 ? 1 : -2) * (1 + place(rng) % 3);
            if (coin(rng) == 0)
                (coin(rng) < 5 ? e.c1 : e.c2) = std::nan("");
            e.d1 = place(rng) / 12.0;
            e.d2 = e.d1 + (coin(rng) < 3 ? 0 : place(rng) / 24.0);
            ends.push_back(e);
            plain.push_back(coin(rng) == 0 ? FieldPolyline()
                                           : segment(V(k, 0, 0), V(k, 1, 0), 0, 1));
        }
        fast = plain;
        hide_covered_pieces(plain, ends, true);
        hide_covered_pieces(fast, ends, false);
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(fast[size_t(k)].size(), plain[size_t(k)].size()) << count << " " << k;
            hidden += plain[size_t(k)].points.empty();
        }
    }
    EXPECT_GT(hidden, 100);
    std::printf("pieces empty after hiding: %d\n", hidden);
}

} // namespace
