#pragma once

// Types and functions that must be one across modules (thrown error classes,
// the services of libDaxo) carry default visibility; everything else in the
// static parts is hidden, so each module keeps its own copy.
#define QOR_VISIBLE __attribute__((visibility("default")))
