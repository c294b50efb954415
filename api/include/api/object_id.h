#pragma once

#include <cstdint>
#include <string>

namespace qor {

// Base of the core's data objects: a name and the number of bytes the object
// accounts for.
class ObjectId {
public:
    std::string name;

    ObjectId() = default;
    ObjectId(const ObjectId&) = default;
    ObjectId& operator=(const ObjectId&) = default;
    virtual ~ObjectId() = default;

    virtual std::uint64_t memory_size() const { return name.size(); }
    std::string get_name() const { return name; }
};

} // namespace qor
