// Everything of the run-time support a user calls: failures and the
// program's heap accounting.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>
#include <vesk/version.hpp>
