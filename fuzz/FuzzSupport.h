#pragma once
// Shared start of the fuzz targets: the offscreen Qt application with the
// project's font table and the report classes, created once per process.
#include <cstddef>
#include <cstdint>
#include <exception>

// Creates the application on first use (the targets call it from
// LLVMFuzzerTestOneInput, so the replay runner needs no other set-up).
void DQFuzzStart();

// Runs Body; the system's own exceptions are a clean failure, anything
// else is a fault and aborts with its description.
template <class F>
void DQFuzzSurvive(F &&Body);

// Aborts naming an exception that no reader may let out.
[[noreturn]] void DQFuzzForeign(const char *What);

// Aborts with What when Holds is false: a property every input must keep
// (what was read cleanly reads again after saving).
void DQFuzzCheck(bool Holds, const char *What);

class TDQReport;
// Saves Report as a template, which must load again with as many pages.
void DQFuzzCheckTemplateReloads(TDQReport &Report, const char *What);

#include "platform/core/Exception.h"

template <class F>
void DQFuzzSurvive(F &&Body)
{
    try {
        Body();
    } catch (const Exception &) {
    } catch (const std::exception &e) {
        DQFuzzForeign(e.what());
    } catch (...) {
        DQFuzzForeign("an exception of unknown type");
    }
}
