#pragma once
// One-dimensional stores filled from a list of values (tests only).

#include "api/array_store.h"

#include <algorithm>
#include <vector>

template <class T> qor::arrayStore<T, 1> store_of(const std::vector<T> &values) {
    qor::arrayStore<T, 1> s(int(values.size()));
    std::copy(values.begin(), values.end(), s.data);
    return s;
}
