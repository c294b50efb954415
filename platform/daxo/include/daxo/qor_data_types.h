#pragma once

// Typed cells: small polymorphic objects that carry one int, double or text,
// with the descriptor of its type, into and out of the named data set
// (daxo/named_data_set.h). Header code: every module that uses the cells
// instantiates them; libDaxo makes its own when it loads a data set from XML.
#include "api/generic_error.h"
#include "daxo/export.h"

#include <string>

namespace qor {

// The descriptor of a value type. Two cells hold the same type when their
// descriptors give the same identifier.
class DAXO_API QorTypeInterface {
public:
    virtual int type_id() const = 0;
    // The tag of the type in the XML form of the data set.
    virtual const char* type_name() const = 0;

protected:
    ~QorTypeInterface() = default; // the descriptors are constants of libDaxo
};

// The descriptors of the three cell types, one constant each in libDaxo.
template <class T> struct QorTypeTraits;

template <> struct DAXO_API QorTypeTraits<int> { static const QorTypeInterface* const qor_type; };
template <> struct DAXO_API QorTypeTraits<double> {
    static const QorTypeInterface* const qor_type;
};
template <> struct DAXO_API QorTypeTraits<std::string> {
    static const QorTypeInterface* const qor_type;
};

// The base of every cell. The descriptor lives here so that the data set can
// tell a cell's type without knowing its class.
class DAXO_API _entryBase {
public:
    const QorTypeInterface* type;

    virtual ~_entryBase();
    // Copies the other cell's value into this one; returns this cell.
    virtual _entryBase& assign(const _entryBase& other) = 0;
    // A new owning cell with a copy of the value.
    virtual _entryBase* clone() const = 0;
    // The cell's own writable value; null for a cell that owns none.
    virtual void* access();

protected:
    explicit _entryBase(const QorTypeInterface* type_) : type(type_) {}
    _entryBase(const _entryBase&) = default;
    _entryBase& operator=(const _entryBase&) = default;
};

template <class T> class EntryInterface : public _entryBase {
public:
    explicit EntryInterface(const QorTypeInterface* type_) : _entryBase(type_) {}

    // Cells of different types never exchange values; the target stays as it was.
    _entryBase& assign(const _entryBase& other) override {
        if (other.type->type_id() != type->type_id())
            raise<BadCast>("qorDataTypes", 294);
        set_value(static_cast<const EntryInterface<T>&>(other).value_ptr());
        return *this;
    }
    virtual const T* value_ptr() const = 0;
    virtual void set_value(const T* value) = 0;
};

// A cell that owns its value.
template <class T> class Entry : public EntryInterface<T> {
public:
    T value;

    Entry(const QorTypeInterface* type_, const T& value_)
        : EntryInterface<T>(type_), value(value_) {}
    explicit Entry(const T& value_ = T()) : Entry(QorTypeTraits<T>::qor_type, value_) {}

    Entry* clone() const override { return new Entry(this->type, value); }
    void* access() override { return &value; }
    const T* value_ptr() const override { return &value; }
    void set_value(const T* v) override { value = *v; }
};

// A cell that shows a value the caller owns, which must outlive it. It is read
// only: every assignment to it fails.
template <class T> class EntryCRef : public EntryInterface<T> {
public:
    const T* ref;

    explicit EntryCRef(const T& value)
        : EntryInterface<T>(QorTypeTraits<T>::qor_type), ref(&value) {}

    Entry<T>* clone() const override { return new Entry<T>(this->type, *ref); }
    const T* value_ptr() const override { return ref; }
    void set_value(const T*) override {
        raise<StateError>("qorDataTypes", 578, "Attempted to assign value to a const ref");
    }
};

} // namespace qor
