#pragma once

#include "api/visibility.h"

#include <string>

namespace qor {

// Base of the error family. Plain fields, no virtuals: handlers read them directly.
// The constructor writes one warning entry to the process log before the throw.
class QOR_VISIBLE GenericError {
public:
    const char* what;
    int code;
    const char* file;
    int line;

    static constexpr int default_code = 0;
    static constexpr const char* default_text = "Wrong resect type";

    GenericError(const char* file, int line, const char* what = default_text,
                 int code = default_code);
};

#define QOR_ERROR_CLASS(Name, Code, Text)                                                \
    class QOR_VISIBLE Name : public GenericError {                                       \
    public:                                                                              \
        static constexpr int default_code = Code;                                        \
        static constexpr const char* default_text = Text;                                \
        Name(const char* file, int line, const char* what = default_text,                \
             int code = default_code)                                                    \
            : GenericError(file, line, what, code) {}                                    \
    };

QOR_ERROR_CLASS(IndexError, 1, "Index error!")
QOR_ERROR_CLASS(DimError, 2, "Array and bkgr have different dimensions!")
QOR_ERROR_CLASS(FileError, 4, "File error!")
QOR_ERROR_CLASS(ParseError, 5, "Parse error")
QOR_ERROR_CLASS(IOError, 6, "Input-Output Error")
QOR_ERROR_CLASS(InfinityError, 6, "Infinity Error")
QOR_ERROR_CLASS(EOFError, 7, "End of file")
QOR_ERROR_CLASS(StateError, 8, "State error!")
QOR_ERROR_CLASS(AlgoError, 9, "Algorithm error!")
QOR_ERROR_CLASS(ValueError, 10, "Value error")
QOR_ERROR_CLASS(NotImplementedError, 11, "Feature not Implemented yet!")
QOR_ERROR_CLASS(BadCast, 14, "Bad Any Cast!")

#undef QOR_ERROR_CLASS

// The code is the system's error number of the failing call (0 when none failed);
// a second warning entry "System error # <code>" follows the first.
class QOR_VISIBLE SystemError : public GenericError {
public:
    static constexpr int default_code = 0;
    static constexpr const char* default_text = "System Error!";
    SystemError(const char* file, int line, const char* what = default_text,
                int code = default_code);
};

// Keeps a text built at run time for the life of the process, so that an error
// can point at it (ParseError and ValueError texts are made from the input).
const char* keep_text(const std::string& text);

// The one way to throw: the throw site names its source file part and line.
template <class E>
[[noreturn]] inline void raise(const char* file, int line, const char* what = E::default_text,
                               int code = E::default_code) {
    throw E(file, line, what, code);
}

} // namespace qor
