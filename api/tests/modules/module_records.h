#pragma once

// The records the core's test modules export. Module and test share these
// declarations, so each export is called through its own type.
namespace qor {
template <class T> class field_data;
} // namespace qor
namespace ui {
class window;
} // namespace ui

// Reads and sets the process-shared "interactive" flag.
struct interactive_record {
    bool (*get)();
    void (*set)(bool);
};

// Reaches the process field data and its families.
struct field_data_record {
    qor::field_data<double>* (*data)();
    void (*show)(const char*, bool);
    bool (*visible)(const char*);
};

// Sets or reads the owner of file dialogs.
struct owner_record {
    void (*set)(ui::window*);
    ui::window* (*get)();
};
