#pragma once

// A current name with the previous one (restored on cancel), and a list of choices.
#include <string>
#include <vector>

class Name {
public:
    virtual ~Name() {}
    virtual std::string name() const { return name_; }
    virtual std::string previous() const { return previous_; }
    virtual void set_name(const std::string& name) { name_ = name; }
    virtual void keep() { previous_ = name_; }
    virtual void set_previous(const std::string& name) { previous_ = name; }
    virtual void restore() { name_ = previous_; }

private:
    std::string name_;
    std::string previous_;
};

class Names : public Name {
public:
    std::vector<std::string> list;

    virtual std::string to_display(const std::string& s) const { return s; }
    virtual std::string from_display(const std::string& s) const { return s; }

    int count() const { return int(list.size()); }
    // Names differing only in case are kept once, in the form first added; the
    // first name added becomes current.
    bool add(const std::string& s);
};
