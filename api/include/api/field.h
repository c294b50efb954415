/*
 * Stores one array per grid block and hides the value type behind a common interface, so that
 * scalar, flag and vector fields can sit in one list. Calls on a field pass through the typed
 * class to its block store, and from there to the array of a single block, which owns the memory.
 * Block numbers are plain positions, so each field must see the same insertions and erasures as
 * its grid to stay aligned. Indexing is unchecked; has_data is the query that accepts any block
 * number.
 */
#pragma once

// Field functions: named arrays with one value per node of each block of a grid.
#include "api/generic_error.h"
#include "api/xyz_vec.h"

#include <string>
#include <utility>
#include <vector>

namespace qor {

template <class V>
class FieldMaster;

// The storage of one block. Owns its array; moving a record carries the array
// along, and a deep copy is made only by assign.
template <class T>
class block_array {
public:
    T* data = nullptr;
    int size = 0;
    std::string label;

    block_array() {}
    explicit block_array(int n) { resize(n); }
    block_array(const block_array&) = delete;
    block_array& operator=(const block_array&) = delete;
    // The source is left null and empty, so its destructor frees nothing. Growing the vector of
    // blocks therefore keeps each data pointer valid, though references to the records themselves
    // are not.
    block_array(block_array&& other) noexcept
        : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)),
          label(std::move(other.label)) {}
    block_array& operator=(block_array&& other) noexcept {
        if (this != &other) {
            clear();
            data = std::exchange(other.data, nullptr);
            size = std::exchange(other.size, 0);
            label = std::move(other.label);
        }
        return *this;
    }
    ~block_array() { delete[] data; }

    // A new array of n elements (none for 0); the label stays.
    void resize(int n) {
        // Freeing first leaves the record empty if the allocation below throws. The old values are
        // lost even when n equals the current size.
        clear();
        if (n > 0) {
            // Elements of type double or bool are not initialised here; the caller has to fill
            // them before reading.
            data = new T[size_t(n)];
            size = n;
        }
    }
    void clear() {
        delete[] data;
        data = nullptr;
        size = 0;
    }
    void assign(const block_array& other) {
        if (this == &other)
            return;
        resize(other.size);
        for (int i = 0; i < size; ++i)
            data[i] = other.data[i];
        label = other.label;
    }
};

// The blocks of a field, by block number.
template <class T>
class block_store {
public:
    std::vector<block_array<T>> blocks;

    int count() const { return int(blocks.size()); }
    block_array<T>& operator[](int i) { return blocks[size_t(i)]; }
    const block_array<T>& operator[](int i) const { return blocks[size_t(i)]; }

    void resize(int n) {
        while (count() > n)
            pop();
        while (count() < n)
            blocks.emplace_back();
    }
    void push(int n) { blocks.emplace_back(n); }
    // The source block is looked up after the new one is added, so a store can append a copy of
    // its own block.
    void append_copy(const block_store& other, int k) {
        blocks.emplace_back();
        blocks.back().assign(other[k]);
    }
    // Grows the store when needed: with 2 blocks, set(4, n) adds empty blocks 2 and 3 and gives n
    // values to block 4.
    void set(int i, int n) {
        if (i >= count())
            resize(i + 1);
        (*this)[i].resize(n);
    }
    void assign(const block_store& other) {
        if (this == &other)
            return;
        resize(other.count());
        for (int i = 0; i < count(); ++i)
            (*this)[i].assign(other[i]);
    }
    // Later blocks move down by one number, whereas clearing a block keeps its place and label.
    void erase(int i) { blocks.erase(blocks.begin() + i); }
    bool has_data(int i) const { return i >= 0 && i < count() && (*this)[i].data != nullptr; }
    void clear_values() {
        for (auto& b : blocks)
            b.clear();
    }
    void pop() { blocks.pop_back(); }
};

enum class field_element { scalar, flag, vector };

template <class V>
class FieldBase {
public:
    FieldMaster<V>* master;
    std::string field_name;

    FieldBase(FieldMaster<V>* master_, const std::string& name) : master(master_), field_name(name) {}
    virtual ~FieldBase() {}
    virtual void alloc(int i, int n) = 0;
    virtual void resize(int n) = 0;
    virtual const std::string& name() const { return field_name; }
    virtual void set_name(const std::string& name) { field_name = name; }
    virtual FieldBase* clone(FieldMaster<V>* master) const = 0;
    virtual FieldBase* create(FieldMaster<V>* master) const = 0;
    virtual void append_block(const FieldBase& other, int k) = 0;
    virtual void push_block(int n) = 0;
    virtual bool has_data(int i) const = 0;
    virtual void set_block(int i, int n) = 0;
    virtual void free_block(int i) = 0;
    virtual void erase_block(int i) = 0;
    // What the values are; fields of different kinds never exchange blocks.
    virtual field_element element() const = 0;
};

// Any type other than bool and double counts as vector.
template <class T>
constexpr field_element element_of() {
    if constexpr (std::is_same_v<T, bool>)
        return field_element::flag;
    else if constexpr (std::is_same_v<T, double>)
        return field_element::scalar;
    else
        return field_element::vector;
}

template <class T, class V>
class Field : public FieldBase<V> {
public:
    block_store<T> blocks;

    Field(FieldMaster<V>* master_, const std::string& name) : FieldBase<V>(master_, name) {}

    // The block must already exist; set_block is the variant that grows the store.
    void alloc(int i, int n) override { blocks[i].resize(n); }
    void resize(int n) override { blocks.resize(n); }
    // The caller receives a new object that refers to master_ but is not entered in its field
    // list.
    Field* clone(FieldMaster<V>* master_) const override {
        auto* copy = new Field(master_, this->field_name);
        copy->blocks.assign(blocks);
        return copy;
    }
    Field* create(FieldMaster<V>* master_) const override { return new Field(master_, ""); }
    void append_block(const FieldBase<V>& other, int k) override {
        // This check has to come before the static_cast, which relies on both fields having the
        // same value type.
        if (other.element() != element())
            raise<StateError>("field", 170);
        blocks.append_copy(static_cast<const Field&>(other).blocks, k);
    }
    void push_block(int n) override { blocks.push(n); }
    bool has_data(int i) const override { return blocks.has_data(i); }
    void set_block(int i, int n) override { blocks.set(i, n); }
    void free_block(int i) override { blocks[i].clear(); }
    void erase_block(int i) override { blocks.erase(i); }
    field_element element() const override { return element_of<T>(); }

    T& value_at(int i, int j) { return blocks[i].data[j]; }
};

} // namespace qor
