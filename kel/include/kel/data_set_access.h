#pragma once

// Typed reads and writes of the named data set through the cells of
// daxo/qor_data_types.h, for T = int, double and std::string. A flag travels
// as an int holding 0 or 1. A value of the wrong type throws qor::BadCast.
#include "daxo/named_data_set.h"

#include <string>
#include <string_view>

namespace qor {

// The element must take T; the caller's value is copied into it.
template <class T> void store(dataSetElement& element, const T& value) {
    if (!element.takes(QorTypeTraits<T>::qor_type))
        raise<BadCast>("qorDataTypes", 805);
    EntryCRef<T> cell(value);
    element.assign(cell);
}

// The stored value, which must be a T; the reference points into the data set.
template <class T> const T& fetch(const dataSetElement& element) {
    if (element.empty() || !element.takes(QorTypeTraits<T>::qor_type))
        raise<BadCast>("qorDataTypes", 795);
    return *static_cast<const EntryInterface<T>*>(element.cell())->value_ptr();
}

template <class T> void set(dataSetInterface& node, std::string_view path, const T& value) {
    store(*node.element(path, true), value);
}

// The value at the path; an absent or empty one gets the default stored there,
// and the default comes back.
template <class T>
const T& get(dataSetInterface& node, std::string_view path, const T& default_value) {
    dataSetElement* element = node.element(path, false);
    if (element && !element->empty())
        return fetch<T>(*element);
    store(*node.element(path, true), default_value);
    return default_value;
}

} // namespace qor
