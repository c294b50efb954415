#pragma once

// Smoothing of a function over the index grid of each structured block with a
// rectangular window, and filling of its holes (values exactly 0) where enough
// of the window holds values. No geometry, normals or selection are involved.
#include "api/field_master.h"
#include "api/xyz_vec.h"

struct QuickFilterParams {
    int windowX = 2;        // columns, made odd (2 and 3 give 3)
    int windowY = 2;        // rows, made odd
    double minValue = -1e6; // values must lie above it (or at the block's floor) to count
    double maxValue = 1e6;  // window values above it are clamped
    int darningPercent = 0; // 0 smooths valued nodes only, 100 only fills holes
    int passCount = 1;      // each pass filters the previous pass's values
    int method = 0;         // 0 flat, 1 Gauss
};

// Every block in order, passCount times over each.
void quick_filter(qor::FieldMaster<qor::xyzVec<double>> &master, int functionIndex,
                  const QuickFilterParams &params);

// One block in place, passCount passes; unstructured blocks, blocks where the
// function holds no data and windows of no column or row keep their values.
void quick_filter_block(qor::FieldMaster<qor::xyzVec<double>> &master, int functionIndex,
                        const QuickFilterParams &params, int block);
