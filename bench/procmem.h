#pragma once

// How much memory a benchmarked call takes: the process's peak resident size, reset before the call.
#include <malloc.h>

#include <fstream>
#include <string>

namespace procmem {

// A field of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
inline double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Makes the peak resident size the current one, so that the next peak read is the call's own. Freed heap
// is handed back first: memory still resident from earlier work would otherwise hide the call's own.
inline void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace procmem
