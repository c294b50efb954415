#pragma once

// The 512-byte record that Copy puts on the clipboard and Paste reads back: the
// copy's stamp at byte 0 and the absolute path of the transfer file at byte
// 256, each ended by a zero byte. The blocks travel in the transfer file, one
// per running program, in a folder of the settings folder that only the user
// may enter.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace orvex {

constexpr std::size_t block_size = 512;
constexpr std::size_t block_path_offset = 256;
constexpr std::size_t stamp_length = 17; // "MM/DD/YY HH:MM:SS"

// The clock the stamp reads (the time of day by default); tests set their own.
std::function<std::time_t()>& stamp_clock();
// The date "MM/DD/YY" and the time "HH:MM:SS" (24 hours) of the stamp clock in
// local time, each with its zero byte, into at least 9 bytes; the buffer back.
char* _strdate(char* buffer);
char* _strtime(char* buffer);
// "<date> <time>" of the stamp clock.
std::string copy_stamp();

// "<settings folder>transfer/", ends with '/'.
std::string transfer_folder();
// Makes the folder (and the settings folder) with mode 0700, or takes it when
// it is a folder of this user and no link, its mode then set to 0700. False,
// with the reason in the log, otherwise.
bool make_transfer_folder();
// "<transfer folder><program>-<pid>.xyz" of this process.
std::string transfer_file(const std::string& program);

// The record of the stamp and path; false when either with its zero byte does
// not fit in its 256 bytes. The bytes behind each zero are zero.
bool make_block(const std::string& stamp, const std::string& path, std::vector<std::uint8_t>& out);

// Reads a record: exactly 512 bytes, a zero byte inside each half, and a path
// "<folder><name>.xyz" with a name of letters, digits, '-' and '_' only. False,
// the outputs untouched and the reason set, otherwise.
bool read_block(const std::uint8_t* data, std::size_t size, const std::string& folder,
                std::string& stamp, std::string& path, std::string& reason);

// The stamp that Paste took last (empty at start).
std::string& last_pasted_stamp();

} // namespace orvex
