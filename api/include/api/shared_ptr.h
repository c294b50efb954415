#pragma once

// Values that exist once per process although every module carries its own copy
// of the core: the first module to construct a named handle creates the value and
// publishes its address in a small shared-memory block named "/<pid>_<name>"; later
// modules adopt it. A reference count across modules decides who deletes it.
#include <string>
#include <sys/types.h>

namespace qor {

class Deletable {
public:
    int count = 0;

    virtual ~Deletable() {}
    virtual void add_ref() { ++count; }
    virtual void release() {
        if (--count <= 0)
            delete this;
    }
    virtual void free_value() = 0;
};

template <class T>
class shared_smart_ptr : public Deletable {
public:
    T* value;

    explicit shared_smart_ptr(T* value_) : value(value_) {}
    ~shared_smart_ptr() override { delete value; }
    void free_value() override {
        delete value;
        value = nullptr;
    }
};

class shared_ptr_base {
public:
    std::string mapping_name; // "/<pid>_<name>"
    int handle = -1;          // shared-memory descriptor, -1 when none
    void** view = nullptr;    // first slot: the object's address
    bool first = true;        // this module created the block (or mapping failed)
    bool mapped = false;
    Deletable* object = nullptr;

    shared_ptr_base(const char* name, Deletable* object);
    virtual ~shared_ptr_base();
    shared_ptr_base(const shared_ptr_base&) = delete;
    shared_ptr_base& operator=(const shared_ptr_base&) = delete;

    // With a name: lets go of the current object and block, then maps the named one.
    // Without: adopts the object (one more reference) and publishes it when mapped.
    void reset(Deletable* object, const char* name = nullptr);

    bool is_mapped() const { return mapped; }
    bool is_valid() const { return mapped && object != nullptr; }

private:
    void map(const char* name);
    void let_go();
    pid_t owner_pid = 0; // the process whose name this handle maps
};

template <class T>
class shared_ptr : public shared_ptr_base {
public:
    shared_ptr(const char* name, bool create) : shared_ptr_base(name, nullptr) {
        if (first && create)
            reset(new shared_smart_ptr<T>(new T()), nullptr);
    }
    T* get() const { return object ? static_cast<shared_smart_ptr<T>*>(object)->value : nullptr; }
};

// The process-wide flag "interactive": set by the programs at start-up, read by
// operations that show their dialog only when it is set.
bool is_interactive();
void set_interactive(bool value);

} // namespace qor
