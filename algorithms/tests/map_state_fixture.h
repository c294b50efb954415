#pragma once
// A test fixture that saves the process-wide polynomial maps and their term
// count before each test and puts them back after it (tests only).

#include "algorithms/core/polynomial_map.h"

#include <gtest/gtest.h>

#include <array>

class MapStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _saved = {forward_map, inverse_map, affine_fit, quadratic_fit, cubic_fit};
        _terms = map_term_count;
    }
    void TearDown() override {
        forward_map = _saved[0];
        inverse_map = _saved[1];
        affine_fit = _saved[2];
        quadratic_fit = _saved[3];
        cubic_fit = _saved[4];
        map_term_count = _terms;
    }

  private:
    std::array<poly_map2d, 5> _saved;
    int _terms = 0;
};
