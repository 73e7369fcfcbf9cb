#pragma once
// The plug-in's only diagnostic channel: one time-stamped line per call in zorvel.log
// inside the per-user folder. Never fails the caller.

void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
