#pragma once

// An INI text file kept in memory as its lines: keys are read, set and deleted
// without disturbing comments, blank lines, spacing or order; only the line of a
// key that is set is rewritten.
#include <list>
#include <locale>
#include <string>

class qor_ini_file {
public:
    std::locale locale; // decides which characters are blanks
    std::string path;
    bool modified = false;
    bool read_only = false;
    bool closed = true;
    std::list<std::string> lines;

    qor_ini_file();
    ~qor_ini_file(); // saves pending changes; a failure goes no further than its log entry
    qor_ini_file(const qor_ini_file&) = delete;
    qor_ini_file& operator=(const qor_ini_file&) = delete;

    void set_path(const std::string& file_name);
    void set_access(bool read_only);
    void open(const std::string& file_name, bool read_only);
    void load();
    void create(const std::string& file_name);
    void close();
    void save();
    std::string get_value(const std::string& section, const std::string& key,
                          const std::string& default_value);
    void set_value(const std::string& section, const std::string& key, const std::string& value);
    void delete_key(const std::string& section, const std::string& key);
    bool empty() const { return lines.empty(); }
    void clear() { lines.clear(); }

private:
    typedef std::list<std::string>::iterator line_ref;
    // The key's line, or lines.end() when absent and not inserting.
    line_ref find_key(const std::string& section, const std::string& key, const std::string& value,
                      bool insert);
    void check_opened() const;
    void check_writable() const;
    void check_names(const std::string& section, const std::string& key) const;
};

// While one lives on a thread, ini_get_string there reads each file once and
// answers its keys from memory, as a fresh read would; ini_set_string drops
// the copy of the file it sets. Scopes nest; the outermost one keeps the copies.
class ini_read_scope {
public:
    ini_read_scope();
    ~ini_read_scope();
    ini_read_scope(const ini_read_scope&) = delete;
    ini_read_scope& operator=(const ini_read_scope&) = delete;

private:
    bool outermost_;
};

// While one lives on a thread, ini_set_string there changes a copy of each
// file in memory (ini_get_string answers from it), and commit writes each
// changed file once, through one replacement: a scope left without commit
// leaves every file as it was. Batches nest; the outermost one writes.
class ini_write_batch {
public:
    ini_write_batch();
    ~ini_write_batch();
    ini_write_batch(const ini_write_batch&) = delete;
    ini_write_batch& operator=(const ini_write_batch&) = delete;
    // False when a file cannot be written (the ones before it are written).
    bool commit();

private:
    bool outermost_;
};

// One access each: open the file, read or set one key, close it.
std::string ini_get_string(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& default_value);
bool ini_set_string(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);
